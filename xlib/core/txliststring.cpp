/*
 * Linear lookup and insertion for TXListString, comparing entries through cs, which lowers ASCII
 * letters only when fcasesensitive is set.
 */
#include "xlib/core/txliststring.h"

#include <algorithm>

#include "platform/text/ascii_text.h"

std::string TXListString::cs(const std::string& s) const {
    if (!fcasesensitive) return s;
    return kq::text::lowerAscii(s);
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
    // After sorting, the index is looked up again, since s may have moved.
    return Indexof(s);
}
