#include "xlib/jserial/json_strip.h"

#include <QString>

namespace kq::jserial {
namespace {

bool IsUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8() ==
           QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The white space the strip removes: ASCII only, other Unicode spaces stay.
bool IsStripSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Whether a line break starts at `at`: CR, LF, VT, FF, NEL (U+0085), LS (U+2028) or PS (U+2029).
// An escape cannot take one.
bool IsLineBreakAt(std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f') return true;
    const std::string_view rest = text.substr(at);
    return rest.starts_with("\xC2\x85") || rest.starts_with("\xE2\x80\xA8") ||
           rest.starts_with("\xE2\x80\xA9");
}

// Scans the literal whose opening quote is at `open`. Answers the position of its closing quote,
// or npos when it is not complete; then `stop` is where the scan failed: the end of the text, or
// a backslash before a line break (or at the very end).
std::size_t ClosingQuote(std::string_view text, std::size_t open, std::size_t& stop,
                         StripWork& work) {
    std::size_t j = open + 1;
    while (j < text.size()) {
        ++work.bytesLooked;
        const char c = text[j];
        if (c == '"') return j;
        if (c == '\\') {
            if (j + 1 == text.size() || IsLineBreakAt(text, j + 1)) {
                stop = j;
                return std::string_view::npos;
            }
            // The escaped character's first byte; the bytes that may follow it in a longer
            // character are never a quote or a backslash, so the scan takes them one by one.
            ++work.bytesLooked;
            j += 2;
            continue;
        }
        ++j;
    }
    stop = text.size();
    return std::string_view::npos;
}

std::string Strip(std::string_view text, StripWork& work) {
    std::string out;
    out.reserve(text.size());
    // A literal that fails at its opening quote fails, for the same reason, at every quote before
    // the point where its scan stopped: such a quote was escaped in it, and the scan from behind
    // it runs in step with the first one. Quotes before this point are plain characters.
    std::size_t noLiteralBefore = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        ++work.bytesLooked;
        const char c = text[i];
        if (c == '"' && i >= noLiteralBefore) {
            std::size_t stop = 0;
            const std::size_t close = ClosingQuote(text, i, stop, work);
            if (close != std::string_view::npos) {
                out.append(text.substr(i, close + 1 - i));
                i = close + 1;
                continue;
            }
            noLiteralBefore = stop;
        }
        if (IsStripSpace(c)) {
            while (i < text.size() && IsStripSpace(text[i])) {
                ++work.bytesLooked;
                ++i;
            }
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

}  // namespace

std::string StripJsonWhitespace(std::string_view text, StripWork& work) {
    std::string valid;
    if (!IsUtf8(text)) {
        valid = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdString();
        text = valid;
    }
    return Strip(text, work);
}

std::string StripJsonWhitespace(std::string_view text) {
    StripWork work;
    return StripJsonWhitespace(text, work);
}

}  // namespace kq::jserial
