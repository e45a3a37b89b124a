#pragma once

// Byte scans shared by the token reader and writer: each finds the first byte of a kind in a
// range, sixteen bytes at a time where the processor has SSE2, else one at a time. Loads never
// reach past the end of the range.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kq::json {

// The blanks the reader takes between tokens (form feed included).
inline bool IsBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
}

// Bytes a string can hold as they are on the way out: printable ASCII and DEL, less the quote
// and the backslash.
constexpr std::array<bool, 256> MakePlainAsciiTable() {
    std::array<bool, 256> t{};
    for (std::size_t b = 0x20; b < 0x80; ++b) t[b] = b != '"' && b != '\\';
    return t;
}
inline constexpr std::array<bool, 256> kPlainAscii = MakePlainAsciiTable();

inline bool IsPlainAscii(char c) {
    return kPlainAscii[static_cast<unsigned char>(c)];
}

#if defined(__SSE2__)
namespace detail {

inline __m128i Load16(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline unsigned Mask16(__m128i hits) {
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// The bytes that need escaping on the way out (no IsPlainAscii): as signed bytes, those of 128
// and above are negative, so one "less than 32" takes both the control characters and
// everything beyond ASCII.
inline __m128i Special16(__m128i v) {
    return _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                     _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
}

// The `n` bytes at `p` (four to fifteen) in a register, put together from two overlapping loads
// within them, zeros after their end.
inline __m128i LoadShort(const char* p, std::size_t n) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    if (n >= 8) {
        std::memcpy(&low, p, 8);
        if (n > 8) {
            std::memcpy(&high, p + n - 8, 8);
            high >>= 8 * (16 - n);
        }
    } else {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        low = first | (std::uint64_t{last} << (8 * (n - 4)));
    }
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

}  // namespace detail
#endif

// First byte in [p, end) that is no blank; `end` when all are. Runs of spaces and tabs (the
// indentation of a pretty-printed text) are skipped in blocks, the other blanks one at a time.
inline const char* SkipBlanks(const char* p, const char* end) {
    for (;;) {
#if defined(__SSE2__)
        while (end - p >= 16) {
            const __m128i v = detail::Load16(p);
            const unsigned indent = detail::Mask16(_mm_or_si128(
                _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))));
            if (indent != 0xFFFFu) {
                p += __builtin_ctz(~indent);
                break;
            }
            p += 16;
        }
#endif
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
        if (p == end || !IsBlank(*p)) return p;
        ++p;
    }
}

// Past the blanks between two tokens. Most gaps are one blank or none; longer ones
// (indentation) are skipped in blocks.
inline const char* SkipGap(const char* p, const char* end) {
    if (p < end && IsBlank(*p)) {
        ++p;
        if (p < end && IsBlank(*p)) p = SkipBlanks(p + 1, end);
    }
    return p;
}

// First quote or backslash in [p, end): where a string's plain run stops.
inline const char* FindQuoteOrBackslash(const char* p, const char* end) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i v = detail::Load16(p);
        const unsigned hits = detail::Mask16(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                                          _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
        if (hits != 0) return p + __builtin_ctz(hits);
        p += 16;
    }
#endif
    while (p < end && *p != '"' && *p != '\\') ++p;
    return p;
}

// Copies the bytes from `p` on that need no escaping (IsPlainAscii) to `out`, up to the first
// that does or `end`, and moves both past them. Sixteen bytes are stored at a time while at least
// sixteen are left to read (and for a rest of four or more), so `out` needs room for
// max(16, end - p) bytes.
inline void CopyPlain(const char*& p, const char* end, char*& out) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i v = detail::Load16(p);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
        const unsigned hits = detail::Mask16(detail::Special16(v));
        if (hits != 0) {
            const int plain = __builtin_ctz(hits);
            p += plain;
            out += plain;
            return;
        }
        p += 16;
        out += 16;
    }
    // A short rest of four bytes or more is put together in a register from two overlapping
    // loads within it, zeros after its end (a zero byte stops the copy too).
    const auto rest = static_cast<std::size_t>(end - p);
    if (rest >= 4) {
        const __m128i v = detail::LoadShort(p, rest);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
        const auto plain =
            static_cast<std::size_t>(__builtin_ctz(detail::Mask16(detail::Special16(v))));
        p += plain;
        out += plain;
        return;
    }
#endif
    while (p < end && IsPlainAscii(*p)) *out++ = *p++;
}

// When the `n` bytes at `p` (at most sixteen) all need no escaping (IsPlainAscii), copies them to
// `out`, which has room for sixteen bytes, and returns true; else writes nothing that counts and
// returns false. Loads never reach past the end of the range.
inline bool CopyShortPlain(const char* p, std::size_t n, char* out) {
#if defined(__SSE2__)
    if (n > 16) return false;
    __m128i v;
    if (n == 16) {
        v = detail::Load16(p);
    } else if (n >= 4) {
        v = detail::LoadShort(p, n);
    } else {
        std::uint64_t low = 0;
        if (n > 0) {
            // One to three bytes: the first, the middle and the last cover them all.
            const auto byte = [p](std::size_t i) {
                return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i]));
            };
            low = byte(0) | (byte(n / 2) << (8 * (n / 2))) | (byte(n - 1) << (8 * (n - 1)));
        }
        v = _mm_set_epi64x(0, static_cast<long long>(low));
    }
    // The zeros after the end count as special; only the first `n` bytes are asked about.
    if ((detail::Mask16(detail::Special16(v)) & ((1u << n) - 1)) != 0) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    return true;
#else
    if (n > 16) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!IsPlainAscii(p[i])) return false;
    }
    std::memcpy(out, p, n);
    return true;
#endif
}

}  // namespace kq::json
