#include "zorv/client/comma_text.h"

namespace {

bool needsQuotes(const std::string& item) {
    for (const char ch : item) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= ' ' || c == ',' || c == '"') return true;
    }
    return false;
}

}  // namespace

std::string kq::log::CommaText(const std::vector<std::string>& list) {
    // A lone empty item is quoted so that the viewer does not read it as an empty list; empty
    // items among others stay bare.
    if (list.size() == 1 && list[0].empty()) return "\"\"";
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
