/*
 * Plain string helpers for the icon store: normalising and joining separators, the checks on icon
 * names, set names and hosts, and small rewrites of names and addresses. Each one works byte by
 * byte on ASCII and never touches the file system. The checks return their reason as text, so
 * callers can log it or throw it.
 */
#include "xlib/ui/icons/icon_paths.h"

#include <algorithm>

#include "platform/text/ascii_text.h"

using kq::text::lowerAscii;
using kq::text::replaceFirstNoCase;

std::string NormalizePathDelim(std::string_view path, std::string_view delimiter) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        // With delimiter "\", "a/b" becomes "a\b"; with "/", "a\b" becomes "a/b".
        if (delimiter == "\\" ? c == '/' : c == '\\') {
            out.append(delimiter);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string CombinePaths(std::string_view a, std::string_view b, std::string_view delimiter) {
    const std::string left = NormalizePathDelim(a, delimiter);
    const std::string right = NormalizePathDelim(b, delimiter);
    // An empty delimiter never counts as present, so the parts are joined with nothing between
    // them.
    const bool leftHas = !delimiter.empty() && left.ends_with(delimiter);
    const bool rightHas = !delimiter.empty() && right.starts_with(delimiter);
    // Example: "x/" and "/y" with "/" give "x/y", not "x//y".
    if (leftHas && rightHas) return left + right.substr(delimiter.size());
    if (leftHas || rightHas) return left + right;
    return left + std::string(delimiter) + right;
}

namespace kq::ui {

namespace {

bool isControl(char c) {
    // Bytes 0x00–0x1F and DEL. The unsigned cast keeps bytes above 0x7F (UTF-8) from reading as
    // negative values and so as control codes.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

}  // namespace

std::string iconNameProblem(std::string_view name) {
    if (name.empty()) return "the icon name is empty";
    if (name.size() > kMaxIconNameLength) return "the icon name is too long";
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '.' || c == ':' || isControl(c)) {
            return "the icon name holds a character that names no icon";
        }
    }
    // "-" stands for a separator or for the extension's dot, so a leading, trailing or doubled "-"
    // would make an empty path part.
    if (name.front() == '-' || name.back() == '-' || name.find("--") != std::string_view::npos) {
        return "the icon name holds an empty folder or file name";
    }
    return {};
}

std::string setNameProblem(std::string_view set) {
    if (set.size() > kMaxIconNameLength) return "the set name is too long";
    if (set == "." || set == "..") return "the set name names no folder";
    for (char c : set) {
        if (c == '/' || c == '\\' || c == ':' || isControl(c)) {
            return "the set name holds a character that names no folder";
        }
    }
    return {};
}

std::string hostProblem(std::string_view host) {
    if (host.size() > kMaxIconNameLength) return "the host name is too long";
    if (host == "." || host == "..") return "the host names no folder";
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' || c == ':' ||
                        c == '[' || c == ']';
        if (!ok) return "the host holds a character that names no server";
    }
    return {};
}

std::string withoutSchemes(std::string_view text) {
    // Each scheme is removed once, at its first place anywhere in the text, not only at its start.
    return replaceFirstNoCase(replaceFirstNoCase(text, "http://", ""), "https://", "");
}

std::string lastDashToDot(std::string_view text) {
    std::string out(text);
    // Example: "a-b-c-png" becomes "a-b-c.png"; text without "-" comes back unchanged.
    if (const auto at = out.rfind('-'); at != std::string::npos) out[at] = '.';
    return out;
}

std::string extensionOf(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    // Only the part after the last separator is searched, so a dot in a folder name is no
    // extension: "a.b/c" gives empty.
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = file.rfind('.');
    if (dot == std::string_view::npos) return {};
    return lowerAscii(file.substr(dot));
}

}  // namespace kq::ui
