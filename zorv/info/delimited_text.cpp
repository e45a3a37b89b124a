/*
 * Builds the comma text of a string list, quoting only the entries that need it.
 */
#include "zorv/info/delimited_text.h"

namespace kq::loginfo {

std::string commaText(const std::vector<std::string>& entries) {
    std::string out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out += ',';
        const std::string& entry = entries[i];
        if (entry.find_first_of(" ,\"") == std::string::npos) {
            out += entry;
            continue;
        }
        out += '"';
        for (char c : entry) {
            // Each double quote is written twice, so the entry a"b becomes "a""b".
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

}  // namespace kq::loginfo
