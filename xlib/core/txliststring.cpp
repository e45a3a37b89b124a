#include "xlib/core/txliststring.h"

#include <algorithm>

std::string TXListString::cs(const std::string& s) const {
    if (!fcasesensitive) return s;
    std::string lower = s;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

int TXListString::Indexof(const std::string& s) const {
    const std::string key = cs(s);
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (cs(items_[i]) == key) return static_cast<int>(i);
    return -1;
}

int TXListString::Add(const std::string& s) {
    if (fduplicates != TDuplicates::dupAccept && Indexof(s) >= 0) return -1;
    items_.push_back(s);
    if (fsorted) std::stable_sort(items_.begin(), items_.end());
    return Indexof(s);
}
