#include "xlib/json/json_escape.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "xlib/json/json_error.h"

namespace kq::json {
namespace {

// Upper-case digits, indexed by a nibble from 0 to 15.
constexpr char kHex[] = "0123456789ABCDEF";

// Bytes that can be copied as they are: printable ASCII and DEL, except quote and backslash.
constexpr std::array<bool, 256> MakePlainTable() {
    std::array<bool, 256> t{};
    // Bytes 128 and above stay false, so every byte of a multi-byte UTF-8 character goes to the
    // escaping branch.
    for (std::size_t c = 32; c < 128; ++c) t[c] = true;
    t['"'] = false;
    t['\\'] = false;
    return t;
}
constexpr std::array<bool, 256> kPlain = MakePlainTable();

// Whether all eight bytes at `p` are plain, tested a word at a time (the usual "has a byte
// less than n" tricks, exact when asking whether any byte is).
bool AllPlain8(const char* p) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    // XOR turns a byte into zero exactly where it equals the quote, so the zero-byte test below
    // finds quotes; the next line does the same for backslash.
    const std::uint64_t quote = w ^ (kOnes * '"');
    const std::uint64_t slash = w ^ (kOnes * '\\');
    const std::uint64_t special = (w & kHighs)                          // 128 and above
                                  | ((w - kOnes * 0x20) & ~w & kHighs)  // below 32
                                  | ((quote - kOnes) & ~quote & kHighs) |
                                  ((slash - kOnes) & ~slash & kHighs);
    return special == 0;
}

void AppendUnit(std::string& out, std::uint32_t unit) {
    char buf[6] = {'\\',
                   'u',
                   kHex[(unit >> 12) & 0xF],
                   kHex[(unit >> 8) & 0xF],
                   kHex[(unit >> 4) & 0xF],
                   kHex[unit & 0xF]};
    out.append(buf, sizeof buf);
}

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when it is not valid UTF-8.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, std::uint32_t& cp) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    std::size_t len;
    std::uint32_t min;
    // C0 and C1 are left out because they could only start an overlong two-byte form; F5 and above
    // would give values past U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid.
    if (i + len > text.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // min rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800. Encoded surrogates
    // are rejected too.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Takes a value no greater than 0x10FFFF; AppendUnescaped only passes values in that range.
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

[[noreturn]] void ThrowInvalidCode(std::size_t backslashIndex) {
    throw XJSONError("Invalid code at position " + std::to_string(backslashIndex + 1));
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        std::size_t run = i;
        while (run + 8 <= n && AllPlain8(text.data() + run)) run += 8;
        while (run < n && kPlain[static_cast<unsigned char>(text[run])]) ++run;
        out.append(text.data() + i, run - i);
        if (run == n) break;
        i = run;
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            AppendUnit(out, b);
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        const std::size_t len = DecodeUtf8(text, i, cp);
        if (len == 0) {
            AppendUnit(out, 0xFFFD);
            ++i;
            continue;
        }
        // Characters beyond U+FFFF go out as a surrogate pair. For U+1F600, v = 0xF600, the high
        // unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            const std::uint32_t v = cp - 0x10000;
            AppendUnit(out, 0xD800 + (v >> 10));
            AppendUnit(out, 0xDC00 + (v & 0x3FF));
        } else {
            AppendUnit(out, cp);
        }
        i += len;
    }
}

void AppendUnescaped(std::string& out, std::string_view raw) {
    std::size_t i = 0;
    const std::size_t n = raw.size();
    while (i < n) {
        const std::size_t slash = raw.find('\\', i);
        if (slash == std::string_view::npos) {
            out.append(raw.data() + i, n - i);
            return;
        }
        out.append(raw.data() + i, slash - i);
        // The backslash is the last byte, so its escape letter is missing.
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
                        // A following escape that is not a low surrogate is not consumed here; the
                        // next pass of the loop decodes it.
                        cp = 0xFFFD;
                    }
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    // A low surrogate with no high one before it.
                    cp = 0xFFFD;
                }
                AppendUtf8(out, cp);
                break;
            }
            default:
                // Any other letter, such as \x, is refused. The message gives the 1-based position
                // of the backslash.
                ThrowInvalidCode(slash);
        }
    }
}

}  // namespace kq::json
