/*
 * Builds local paths from server paths by swapping separators, stripping the server root and
 * rebuilding the rest one part at a time.
 */
#include "xlib/services/files/fs_paths.h"

#include "platform/text/ascii_text.h"
#include "xlib/services/files/fs_text.h"

namespace kq::services {

std::string nativePath(std::string_view path) {
    return replaceAll(path, '\\', '/');
}

std::optional<std::string> localPathUnder(std::string_view serverPath, std::string_view serverRoot,
                                          std::string_view localRoot) {
    // Both roots get a trailing separator, so "D:\Files" does not match "D:\FilesOld\x". A root
    // that is empty or only a separator is then one character long and is refused.
    const std::string root = withTrailing(replaceAll(serverRoot, '/', '\\'), '\\');
    std::string local = withTrailing(nativePath(localRoot), '/');
    const std::string path = replaceAll(serverPath, '/', '\\');
    if (root.size() <= 1 || local.size() <= 1) return std::nullopt;
    std::string_view rest;
    if (kq::text::startsWithNoCase(path, root)) {
        rest = std::string_view(path).substr(root.size());
    } else if (!kq::text::equalsNoCase(withTrailing(path, '\\'), root)) {
        return std::nullopt;
    }
    // Example: with root "D:\Files" and local root "/data", the path "d:/files/Sub//A.txt" gives
    // the rest "Sub\\A.txt" and the parts "sub", "" (skipped) and "a.txt", so the result is
    // "/data/sub/a.txt".
    const std::string lowered = kq::text::lowerAscii(rest);
    std::string_view parts(lowered);
    bool first = true;
    while (!parts.empty()) {
        const auto cut = parts.find('\\');
        const std::string_view part = parts.substr(0, cut);
        parts = cut == std::string_view::npos ? std::string_view() : parts.substr(cut + 1);
        if (part.empty()) continue;
        if (part == "." || part == ".." || part.find(':') != std::string_view::npos ||
            part.find('\0') != std::string_view::npos) {
            return std::nullopt;
        }
        if (!first) local.push_back('/');
        local.append(part);
        first = false;
    }
    if (first && local.size() > 1) local.pop_back();  // the root folder itself
    return local;
}

}  // namespace kq::services
