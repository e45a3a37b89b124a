#pragma once

#include <string>
#include <string_view>

// The tests' one hex form of bytes: upper-case pairs, "0A 03 61" by default, so golden byte
// strings read as in a protocol dump.
namespace kq::fakes {

// Bytes from hex pairs; anything that is not a hex digit (blanks, line breaks) is skipped.
inline std::string fromHex(std::string_view text) {
    std::string out;
    int nibbles = 0;
    unsigned value = 0;
    for (char c : text) {
        unsigned v;
        if (c >= '0' && c <= '9')
            v = static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F')
            v = static_cast<unsigned>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            v = static_cast<unsigned>(c - 'a' + 10);
        else
            continue;
        value = value * 16 + v;
        if (++nibbles == 2) {
            out.push_back(static_cast<char>(value));
            nibbles = 0;
            value = 0;
        }
    }
    return out;
}

// Each byte as two upper-case hex digits, pairs joined by `separator` ("" for one compact word).
inline std::string toHex(std::string_view bytes, std::string_view separator = " ") {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (!out.empty()) out += separator;
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace kq::fakes
