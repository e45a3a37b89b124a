/*
 * Splits system-file text into line and word views, and reads whole-text hex and decimal numbers.
 * The views point into the caller's text, so that text must outlive them.
 */
#include "platform/sysinfo/text_lines.h"

#include <charconv>

namespace kq::sysinfo::detail {

namespace {
bool isBlank(char c) {
    return kBlanks.find(c) != std::string_view::npos;
}
}  // namespace

// A trailing newline adds no empty last line: "a\nb\n" gives "a" and "b", while "a\n\nb" keeps the
// empty middle line. Empty text gives no lines.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Runs of kBlanks separate words, and leading or trailing blanks add none, so " a\tb " gives "a"
// and "b".
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::optional<std::uint64_t> parseHex(std::string_view text) {
    std::uint64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, 16);
    // from_chars must consume the whole text. "0x1f" stops at the x and out-of-range values set
    // ec, so both give nothing.
    if (text.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseDecimal(std::string_view text) {
    std::int64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return value;
}

}  // namespace kq::sysinfo::detail
