#include "xlib/jserial/json_strip.h"

#include <QString>

#include "platform/regex/pcre2_pattern.h"
#include "platform/text/no_destructor.h"

namespace kq::jserial {
namespace {

// 23 characters; five backslashes, all literal in the pattern.
constexpr std::string_view kStripPattern = R"(("(?:[^"\\]|\\.)*")|\s+)";
static_assert(kStripPattern.size() == 23);

constexpr std::uint32_t kHeapLimitKiB = 128u * 1024u;

const kq::regex::Pattern& StripPattern() {
    static const kq::NoDestructor<kq::regex::Pattern> pattern(
        kStripPattern, kq::regex::PatternOptions{.utf = true, .anyNewline = true});
    return *pattern;
}

bool IsUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8() ==
           QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::string StripJsonWhitespace(std::string_view text) {
    std::string valid;
    if (!IsUtf8(text)) {
        valid = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdString();
        text = valid;
    }
    // The matcher's memory grows with the length of a string literal (some 220 bytes per
    // character): a literal of more than about half a million characters fails the strip
    // instead of taking the machine's memory.
    return StripPattern().substitute(
        text, "$1", {.global = true, .notEmpty = true, .heapLimitKiB = kHeapLimitKiB});
}

}  // namespace kq::jserial
