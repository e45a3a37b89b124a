/*
 * Parses /etc/os-release shell-style assignments into a key map, then fills OsInfo from it with
 * uname facts as fallback. unquote undoes the quoting of one value and rejects values that a plain
 * assignment cannot hold.
 */
#include "platform/sysinfo/os_release.h"

#include <optional>

#include "platform/sysinfo/text_lines.h"

namespace kq::sysinfo {

namespace {

bool isKeyChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Single passes: inside single quotes every character is literal. Elsewhere a backslash takes the
// next character as is, and double quotes toggle without being kept, so "Foo \"X\"" gives Foo "X".
std::optional<std::string> unquote(std::string_view raw) {
    std::string value;
    char quote = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (quote == '\'') {
            if (c == '\'') {
                quote = 0;
            } else {
                value += c;
            }
        } else if (c == '\\' && i + 1 < raw.size()) {
            value += raw[++i];
        } else if (c == '"') {
            quote = quote == '"' ? 0 : '"';
        } else if (c == '\'' && quote == 0) {
            quote = '\'';
        } else if (quote == 0 && (c == ' ' || c == '\t')) {
            return std::nullopt;  // an unquoted blank is not a plain assignment
        } else {
            value += c;
        }
    }
    // An unterminated quote rejects the value, so its line is skipped.
    if (quote != 0) return std::nullopt;
    return value;
}

std::string valueOf(const std::map<std::string, std::string>& pairs, const char* key) {
    const auto it = pairs.find(key);
    return it == pairs.end() ? std::string() : it->second;
}

}  // namespace

std::map<std::string, std::string> parseOsRelease(std::string_view text) {
    std::map<std::string, std::string> pairs;
    for (auto line : detail::splitLines(text)) {
        line = kq::text::trim(line, detail::kBlanks);
        if (line.empty() || line.front() == '#') continue;
        const auto eq = line.find('=');
        // Skips lines without '=', lines with an empty key, and keys with any character outside
        // letters, digits and underscore.
        if (eq == 0 || eq == std::string_view::npos) continue;
        const auto key = line.substr(0, eq);
        bool keyOk = true;
        for (const char c : key) keyOk = keyOk && isKeyChar(c);
        if (!keyOk) continue;
        // operator[] overwrites, so a later line of the same key wins.
        if (auto value = unquote(line.substr(eq + 1))) pairs[std::string(key)] = std::move(*value);
    }
    return pairs;
}

OsInfo osInfoFrom(const std::map<std::string, std::string>& osRelease, const UnameFacts& uname) {
    OsInfo os;
    os.family = kOsFamily;
    os.name = valueOf(osRelease, "NAME");
    // The name falls back to uname's sysname. The version falls back from VERSION to VERSION_ID to
    // the kernel release.
    if (os.name.empty()) os.name = uname.sysname;
    os.edition = valueOf(osRelease, "VARIANT");
    os.version = valueOf(osRelease, "VERSION");
    if (os.version.empty()) os.version = valueOf(osRelease, "VERSION_ID");
    if (os.version.empty()) os.version = uname.release;
    os.prettyName = valueOf(osRelease, "PRETTY_NAME");
    os.kernelRelease = uname.release;
    os.machine = uname.machine;
    return os;
}

}  // namespace kq::sysinfo
