#include "zorv/client/comma_text.h"

namespace {

bool needsQuotes(const std::string& item) {
    if (item.empty()) return true;  // a bare empty item would vanish on reading back
    for (unsigned char c : item)
        if (c <= ' ' || c == ',' || c == '"') return true;
    return false;
}

}  // namespace

std::string CommaText(const std::vector<std::string>& list) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& item = list[i];
        if (i) out += ',';
        if (!needsQuotes(item)) {
            out += item;
            continue;
        }
        out += '"';
        for (char c : item) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}
