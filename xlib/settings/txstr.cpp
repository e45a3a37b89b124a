/*
 * Splits delimited text into parts, joins parts back with quoting where needed, and lists the
 * parent paths of delimited paths. chop runs sep and then re-joins the parts, so only the parts
 * that need quotes come back quoted.
 */
#include "xlib/settings/txstr.h"

#include "platform/text/ascii_text.h"
#include "zorv/client/tlogtest.h"

namespace {

// Returns the item unchanged unless it holds a space, a double quote or the delimiter; otherwise
// it wraps the item in quotes and doubles each inner quote, so a"b becomes "a""b".
std::string quoted(const std::string& item, char delim) {
    if (item.find_first_of(std::string(" \"") + delim) == std::string::npos) return item;
    std::string out = "\"";
    for (char c : item) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + '"';
}

}  // namespace

std::vector<std::string> txStr::sep(std::string_view s, char delim) {
    std::vector<std::string> parts;
    std::size_t p = 0;
    const std::size_t n = s.size();
    auto skipBlanks = [&] {
        while (p < n && kq::text::isBlankOrControl(s[p])) ++p;
    };
    skipBlanks();
    while (p < n) {
        std::string part;
        // A quoted part runs to the next lone quote, or to the end if none follows. Text after the
        // closing quote, up to a blank or delimiter, starts a new part.
        if (s[p] == '"') {
            ++p;
            while (p < n) {
                if (s[p] == '"') {
                    if (p + 1 < n && s[p + 1] == '"') {
                        part += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                part += s[p++];
            }
        } else {
            while (p < n && !kq::text::isBlankOrControl(s[p]) && s[p] != delim) part += s[p++];
        }
        parts.push_back(std::move(part));
        skipBlanks();
        // At most one delimiter is taken per part, which is how an empty part arises between two
        // delimiters. "a, b" with ',' gives {"a","b"}, and an empty text gives no parts.
        if (p < n && s[p] == delim) {
            ++p;
            if (p == n) parts.emplace_back();  // a trailing delimiter ends with an empty part
            skipBlanks();
        }
    }
    return parts;
}

std::string txStr::chop(std::vector<std::string> sl, int index, char delim) {
    // With {"x","y","z"} and index -1, index becomes 2, leaving "x.y" with '.'.
    if (index == -1) index = static_cast<int>(sl.size()) - 1;
    if (index >= 0 && index < static_cast<int>(sl.size())) sl.erase(sl.begin() + index);
    std::string out;
    for (std::size_t i = 0; i < sl.size(); ++i) {
        if (i) out += delim;
        out += quoted(sl[i], delim);
    }
    return out;
}

std::string txStr::chop(std::string_view s, char delim, int index) {
    return chop(sep(s, delim), index, delim);
}

std::vector<std::string> txStr::Spider(const std::vector<std::string>& sl, char delim) {
    std::vector<std::string> parents;
    for (const std::string& item : sl) {
        std::string path = item;
        // Each rfind works on the path shortened by the step before, so every step drops one
        // level.
        for (auto at = path.rfind(delim); at != std::string::npos; at = path.rfind(delim)) {
            path.resize(at);
            parents.push_back(path);
        }
    }
    return parents;
}

tlogtest& txStr::zorv() {
    return zorvCFG("txStr");
}
