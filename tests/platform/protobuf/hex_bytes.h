/*
 * Converts between raw bytes and space-separated uppercase hex text, so byte strings in tests can
 * be written and compared as hex.
 */
#pragma once

#include <string>
#include <string_view>

// "0A 03 61" <-> bytes, so golden byte strings read as in a protocol dump.
inline std::string fromHex(std::string_view text) {
    std::string out;
    int nibbles = 0;
    unsigned value = 0;
    for (char c : text) {
        unsigned v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else
            continue;
        value = value * 16 + v;
        // Every second hex digit completes a byte; other characters are skipped, so "0A 03" and
        // "0a03" both give two bytes, and a lone last digit is dropped.
        if (++nibbles == 2) {
            out.push_back(static_cast<char>(value));
            nibbles = 0;
            value = 0;
        }
    }
    return out;
}

inline std::string toHex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}
