/*
 * Implements ASCII-only case folding, case-insensitive compare, search and replace, blank
 * trimming, and an errno text that can be taken from any thread. Letters fold through the header's
 * constexpr lowerAscii and upperAscii, so every byte outside A–Z and a–z passes unchanged. The
 * prefix, suffix and replace helpers build on equalsNoCase and findNoCase. ErrorText hands
 * strerror_r's result to the errorResult overload that matches its return type.
 */
#include "platform/text/ascii_text.h"

#include <algorithm>
#include <cstring>

namespace kq::text {

namespace {

// strerror_r comes in two forms: XSI returns 0 and fills the buffer; GNU returns the text,
// which may be a static string and not the buffer. Overloads pick the one this C library has.
[[maybe_unused]] const char* errorResult(int result, const char* buffer, int errnum,
                                         std::string& unknown) {
    // A zero result with an empty buffer still counts as unknown, so the caller always gets text.
    // The fallback is stored in the caller's string, so the returned pointer lives as long as that
    // string.
    if (result == 0 && buffer[0] != '\0') return buffer;
    unknown = "Unknown error " + std::to_string(errnum);
    return unknown.c_str();
}

[[maybe_unused]] const char* errorResult(const char* result, const char*, int errnum,
                                         std::string& unknown) {
    // A null or empty result falls back to the same "Unknown error N" text.
    if (result && result[0] != '\0') return result;
    unknown = "Unknown error " + std::to_string(errnum);
    return unknown.c_str();
}

}  // namespace

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upperAscii(c);
    return out;
}

// Bytes compare as unsigned, so bytes from 0x80 sort after ASCII. With Lower, '_' (0x5F) sorts
// before 'a' (0x61); with Upper, it sorts after 'A' (0x41).
int compareNoCase(std::string_view a, std::string_view b, Fold fold) noexcept {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char fa = fold == Fold::Lower ? lowerAscii(a[i]) : upperAscii(a[i]);
        const char fb = fold == Fold::Lower ? lowerAscii(b[i]) : upperAscii(b[i]);
        const auto x = static_cast<unsigned char>(fa);
        const auto y = static_cast<unsigned char>(fb);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool equalsNoCase(std::string_view a, std::string_view b) noexcept {
    // The size check runs first, so std::equal never reads past the end of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) noexcept {
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

bool endsWithNoCase(std::string_view text, std::string_view suffix) noexcept {
    return text.size() >= suffix.size() &&
           equalsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// A `from` beyond the end gives npos; `from` equal to the size is allowed. An empty `what` matches
// at `from` itself, so findNoCase("abc", "", 3) is 3.
std::size_t findNoCase(std::string_view text, std::string_view what, std::size_t from) noexcept {
    if (from > text.size()) return std::string_view::npos;
    const auto it =
        std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), what.begin(),
                    what.end(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
    return it == text.end() && !what.empty() ? std::string_view::npos
                                             : static_cast<std::size_t>(it - text.begin());
}

std::string replaceFirstNoCase(std::string_view text, std::string_view what,
                               std::string_view with) {
    std::string out(text);
    // Without this check, an empty `what` would match at 0 and insert `with` there.
    if (what.empty()) return out;
    // The match is found in the unchanged input, so `at` indexes `out` as well.
    const auto at = findNoCase(text, what);
    if (at != std::string_view::npos) out.replace(at, what.size(), with);
    return out;
}

std::string_view trim(std::string_view text, std::string_view blanks) noexcept {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return trimEnd(text.substr(first), blanks);
}

std::string_view trimEnd(std::string_view text, std::string_view blanks) noexcept {
    const auto last = text.find_last_not_of(blanks);
    // The last + 1 keeps the final non-blank character: "ab \n" gives "ab".
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string ErrorText(int errnum) {
    char buffer[256] = {};
    std::string unknown;
    // The buffer and the fallback string live in this frame until the returned std::string copies
    // the text, which the pointer from errorResult relies on.
    return errorResult(strerror_r(errnum, buffer, sizeof buffer), buffer, errnum, unknown);
}

}  // namespace kq::text
