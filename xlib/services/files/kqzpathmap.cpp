/*
 * Keeps a path map as lines of "URL=Path", each parsed into a kqzPathMapItem, and rewrites names
 * between the two forms. Text comes in through SetPathMapS, or through Load from the file named by
 * fn, and goes out through PathMapS or save with CRLF between lines. toPath, toURL and RemoveRoot
 * apply every line in order, and each line replaces only its first case-insensitive match.
 */
#include "xlib/services/files/kqzpathmap.h"

#include <exception>

#include "platform/files/bounded_file.h"
#include "platform/text/ascii_text.h"
#include "xlib/core/file_replace.h"
#include "xlib/services/files/fs_text.h"

namespace {

constexpr std::size_t kMaxFileBytes = 1024 * 1024;  // a path map file is a few lines

}  // namespace

using kq::services::replaceAll;
using kq::text::replaceFirstNoCase;

kqzPathMapItem::kqzPathMapItem(const std::string& aURLPath) {
    if (!aURLPath.empty()) SetFromString(aURLPath);
}

void kqzPathMapItem::SetFromString(const std::string& s) {
    const auto eq = s.find('=');
    // A line with no '=' leaves URL and Path empty; only the first '=' splits, so a Path may
    // itself contain '='.
    if (eq == std::string::npos) return;
    URL = s.substr(0, eq);
    Path = s.substr(eq + 1);
}

kqzPathMap::kqzPathMap() = default;
kqzPathMap::~kqzPathMap() = default;

std::string kqzPathMap::PathMapS() const {
    std::string text;
    for (const Line& line : Pathmap) {
        if (!text.empty()) text.append("\r\n");
        text.append(line.text);
    }
    return text;
}

void kqzPathMap::SetPathMapS(const std::string& text) {
    Pathmap.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            addLine(text.substr(start));
            break;
        }
        addLine(text.substr(start, end - start));
        // CRLF counts as one break and a lone CR or LF as one each, so "a\r\n\nb" gives the lines
        // "a", "" and "b"; a trailing break adds no empty last line.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    UpdatePathMap();
}

void kqzPathMap::addLine(const std::string& text) {
    Pathmap.push_back(Line{text, nullptr});
}

void kqzPathMap::UpdatePathMap() {
    for (Line& line : Pathmap) {
        // Only lines without an item get one, so items that were already built are kept.
        if (!line.item) line.item = std::make_unique<kqzPathMapItem>(line.text);
    }
}

kqzPathMapItem* kqzPathMap::pm(int aIndex) const {
    // An index out of range gives null instead of failing.
    if (aIndex < 0 || aIndex >= count()) return nullptr;
    return Pathmap[static_cast<std::size_t>(aIndex)].item.get();
}

bool kqzPathMap::Load(const std::string&) {
    try {
        if (fn.empty()) return false;
        const kq::files::FileRead read = kq::files::readRegularFile(fn, kMaxFileBytes);
        // A read that fails returns false and leaves the current map untouched, because the map is
        // cleared only after a good read.
        if (!read.ok()) return false;
        Pathmap.clear();
        SetPathMapS(read.bytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void kqzPathMap::save(const std::string&) {
    try {
        std::string text = PathMapS();
        // A final CRLF ends a non-empty map; an empty map adds no line break.
        if (!text.empty()) text.append("\r\n");
        std::string error;
        if (!fn.empty()) kq::core::replaceFileContents(fn, text, error);
    } catch (const std::exception&) {
        // A path map that cannot be saved is simply not saved.
    }
}

std::string kqzPathMap::toPath(const std::string& aURL) const {
    std::string s = aURL;
    for (const Line& line : Pathmap) {
        if (line.item) s = replaceFirstNoCase(s, line.item->URL, line.item->Path);
    }
    return replaceAll(s, '/', '\\');
}

std::string kqzPathMap::toURL(const std::string& aPath) const {
    std::string s = aPath;
    for (const Line& line : Pathmap) {
        if (line.item) s = replaceFirstNoCase(s, line.item->Path, line.item->URL);
    }
    return replaceAll(s, '\\', '/');
}

std::string kqzPathMap::RemoveRoot(const std::string& aPath) const {
    std::string s = aPath;
    for (const Line& line : Pathmap) {
        if (line.item) s = replaceFirstNoCase(s, line.item->Path, "");
    }
    // When nothing remains, "\" stands for the root itself.
    return s.empty() ? std::string("\\") : s;
}
