#include "xlib/json/tokens/json_escape.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "xlib/json/tokens/json_error.h"
#include "xlib/json/tokens/json_scan.h"

namespace kq::json {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Byte b maps to its two upper-case hex digits at 2b and 2b+1, so 0x3F gives "3F" and WriteUnit
// can copy a whole byte's digits at once.
constexpr std::array<char, 512> MakeHexPairs() {
    std::array<char, 512> t{};
    for (std::size_t b = 0; b < 256; ++b) {
        t[2 * b] = kHex[b >> 4];
        t[2 * b + 1] = kHex[b & 0xF];
    }
    return t;
}
constexpr std::array<char, 512> kHexPairs = MakeHexPairs();

char* WriteUnit(char* out, std::uint32_t unit) {
    std::memcpy(out, "\\u", 2);
    std::memcpy(out + 2, &kHexPairs[2 * ((unit >> 8) & 0xFF)], 2);
    std::memcpy(out + 4, &kHexPairs[2 * (unit & 0xFF)], 2);
    return out + 6;
}

// No range check: the callers pass only values from a surrogate pair, a four-digit unit or U+FFFD.
// U+00E9 becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads the four hex digits after "\u" at raw[i] (i points at the backslash); -1 when invalid.
long ReadUnit(std::string_view raw, std::size_t i) {
    if (i + 6 > raw.size()) return -1;
    long unit = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        const int v = HexValue(raw[k]);
        if (v < 0) return -1;
        unit = unit * 16 + v;
    }
    return unit;
}

// The reported position is 1-based and points at the backslash, not at the bad digit.
[[noreturn]] void ThrowInvalidCode(std::size_t backslashIndex) {
    throw XJSONError("Invalid code at position " + std::to_string(backslashIndex + 1));
}

}  // namespace

// Lead bytes 0x80-0xC1 and 0xF5-0xFF give 0 at once. The `min` check rejects overlong forms: E0 80
// 80 decodes to 0, which is below 0x800.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, std::uint32_t& cp) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    std::size_t len;
    std::uint32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > text.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// The output never grows by more than six bytes per input byte; callers rely on this to size the
// room.
char* WriteEscaped(char* out, std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        // Each byte takes at least one byte of the room, so a block always fits.
        CopyPlain(p, end, out);
        // Escapes come in runs (non-ASCII text): they are taken here until the next plain byte.
        while (p < end && !IsPlainAscii(*p)) {
            const auto b = static_cast<unsigned char>(*p);
            if (b < 0x80) {
                out = WriteUnit(out, b);
                ++p;
                continue;
            }
            // Three bytes, the most frequent case beyond ASCII (most scripts of Asia).
            if ((b & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 &&
                (p[2] & 0xC0) == 0x80) {
                // Here the three bytes are decoded without DecodeUtf8. Overlong forms below 0x800
                // and surrogates D800-DFFF fail the test below and go to DecodeUtf8, which rejects
                // them.
                const std::uint32_t unit = ((b & 0x0Fu) << 12) |
                                           ((static_cast<unsigned char>(p[1]) & 0x3Fu) << 6) |
                                           (static_cast<unsigned char>(p[2]) & 0x3Fu);
                if (unit >= 0x800 && (unit < 0xD800 || unit > 0xDFFF)) {
                    out = WriteUnit(out, unit);
                    p += 3;
                    continue;
                }
            }
            std::uint32_t cp = 0;
            // The offset is taken from the start of `text`, since DecodeUtf8 works on indexes
            // rather than pointers.
            const std::size_t len = DecodeUtf8(text, static_cast<std::size_t>(p - text.data()), cp);
            if (len == 0) {
                // Only one byte is used up, so each stray byte of a broken sequence becomes its
                // own U+FFFD.
                out = WriteUnit(out, 0xFFFD);
                ++p;
                continue;
            }
            if (cp >= 0x10000) {
                // U+1F600 gives v = 0xF600, high unit 0xD800 + 0x3D = 0xD83D and low unit 0xDC00 +
                // 0x200 = 0xDE00.
                const std::uint32_t v = cp - 0x10000;
                out = WriteUnit(out, 0xD800 + (v >> 10));
                out = WriteUnit(out, 0xDC00 + (v & 0x3FF));
            } else {
                out = WriteUnit(out, cp);
            }
            p += len;
        }
    }
    return out;
}

bool IsAscii(std::u16string_view text) {
    // OR-ing all units gives a result below 0x80 only when every unit is below it. An empty text
    // gives true.
    char16_t all = 0;
    for (const char16_t unit : text) all = static_cast<char16_t>(all | unit);
    return all < 0x80;
}

char* WriteEscapedAscii(char* out, std::u16string_view text) {
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
#if defined(__SSE2__)
    // Sixteen units narrowed to bytes at a time; a block with a byte to escape, or a unit beyond
    // ASCII (narrowed to a byte of 0x80 or more), goes one by one.
    while (end - p >= 16) {
        const __m128i v =
            _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)));
        // On a hit the loop stops and the scalar loop below handles this block unit by unit,
        // returning null at a non-ASCII unit.
        if (detail::Mask16(detail::Special16(v)) != 0) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
        p += 16;
        out += 16;
    }
    // A rest of four to fifteen units (most texts whole): its first and last halves, which
    // overlap, narrowed together and stored each in its place.
    const auto rest = static_cast<std::size_t>(end - p);
    if (rest >= 4 && rest < 16) {
        // For rest = 11 the halves are units 0-7 and 3-10, and the overlapping bytes are written
        // twice with equal values. For rest = 5 they are units 0-3 and 1-4.
        const std::size_t half = rest >= 8 ? 8 : 4;
        __m128i first;
        __m128i last;
        if (half == 8) {
            first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 8));
        } else {
            first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(end - 4));
            // The two four-unit loads are joined into one register, so only the low eight packed
            // bytes matter; `last` simply repeats them.
            first = _mm_unpacklo_epi64(first, last);
            last = first;
        }
        const __m128i v = _mm_packus_epi16(first, last);
        if (detail::Mask16(detail::Special16(v)) == 0) {
            char bytes[16];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), v);
            // 8 units: bytes 0-7 the first half, 8-15 the last; 4 units: 0-3 and 4-7.
            if (half == 8) {
                std::memcpy(out, bytes, 8);
                std::memcpy(out + rest - 8, bytes + 8, 8);
            } else {
                std::memcpy(out, bytes, 4);
                std::memcpy(out + rest - 4, bytes + 4, 4);
            }
            // When the check finds a byte to escape, control falls through to the scalar loop,
            // which starts again from `p`.
            return out + rest;
        }
    }
#endif
    for (; p < end; ++p) {
        // Returning here leaves earlier output in `out`; the caller must discard it.
        if (*p >= 0x80) return nullptr;
        const auto b = static_cast<unsigned char>(*p);
        if (IsPlainAscii(static_cast<char>(b))) {
            *out++ = static_cast<char>(b);
        } else {
            out = WriteUnit(out, b);
        }
    }
    return out;
}

void AppendEscaped(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    out.resize(start + kEscapedGrowth * text.size());
    char* const end = WriteEscaped(out.data() + start, text);
    // `end` is computed before this resize. The string only shrinks here, so no byte that was
    // written is lost.
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void AppendUnescaped(std::string& out, std::string_view raw) {
    std::size_t i = 0;
    const std::size_t n = raw.size();
    while (i < n) {
        // Text up to the next backslash is copied unchanged and is not checked for UTF-8 validity.
        const std::size_t slash = raw.find('\\', i);
        if (slash == std::string_view::npos) {
            out.append(raw.data() + i, n - i);
            return;
        }
        out.append(raw.data() + i, slash - i);
        // A backslash as the last character has no escape letter after it.
        if (slash + 1 >= n) throw XJSONError("Unexpected end of string");
        i = slash + 2;
        switch (raw[slash + 1]) {
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case '"':
                out.push_back('"');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                const long unit = ReadUnit(raw, slash);
                // Raising here stops the whole read; no partial character is appended.
                if (unit < 0) ThrowInvalidCode(slash);
                i = slash + 6;
                std::uint32_t cp = static_cast<std::uint32_t>(unit);
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    // A high surrogate only makes a character together with the low one after it.
                    const long low =
                        (i + 1 < n && raw[i] == '\\' && raw[i + 1] == 'u') ? ReadUnit(raw, i) : -1;
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) +
                             (static_cast<std::uint32_t>(low) - 0xDC00);
                        i += 6;
                    } else {
                        // A high surrogate without a valid low one becomes U+FFFD. In that case
                        // `i` is not advanced, so whatever follows is read on its own.
                        cp = 0xFFFD;
                    }
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    // A low surrogate with no high surrogate before it is also replaced.
                    cp = 0xFFFD;
                }
                AppendUtf8(out, cp);
                break;
            }
            default:
                ThrowInvalidCode(slash);
        }
    }
}

}  // namespace kq::json
