#include "xlib/json/tokens/json_number.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/text/ascii_text.h"

namespace kq::json {
namespace {

// The blanks a number text may have around it: the reader's, form feed included.
constexpr std::string_view kBlanks = " \t\r\n\f";

// Sign handling for from_chars, which takes "-" but not "+".
std::string_view DropPlus(std::string_view text) {
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') {
        text.remove_prefix(1);
    }
    return text;
}

// Unsigned 128-bit arithmetic, a GCC and Clang extension.
__extension__ typedef unsigned __int128 Uint128;

constexpr std::array<std::uint64_t, 28> MakePowersOfFive() {
    std::array<std::uint64_t, 28> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 5;
    return p;
}
constexpr std::array<std::uint64_t, 28> kPowersOfFive = MakePowersOfFive();

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr std::array<std::uint64_t, 20> MakePowersOfTen() {
    std::array<std::uint64_t, 20> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
    return p;
}
constexpr std::array<std::uint64_t, 20> kPowersOfTen = MakePowersOfTen();

// Decimal digits of `u` (one for zero): from its bit length, log10(2) ~ 1233 / 4096 gives the
// count or one less.
int DigitCount(std::uint64_t u) {
    const int bits = 64 - std::countl_zero(u | 1);
    const int estimate = (bits * 1233) >> 12;
    return estimate + ((u | 1) >= kPowersOfTen[static_cast<std::size_t>(estimate)] ? 1 : 0);
}

// `value` (positive) rounded to 15 significant digits, to nearest with ties to even, as the
// whole number in [10^14, 10^15) those digits spell, and the power of ten of the first digit.
// Exact: value = m x 2^q, so value x 10^k = m x 5^k / 2^-(q+k), a 128-bit product shifted right,
// and the bits shifted out decide the rounding. False where that does not fit (below about
// 1E-13 and from 1E15 on).
bool RoundToFifteenDigits(double value, std::uint64_t& whole, int& exp10) {
    constexpr std::uint64_t kLow = 100000000000000;    // 10^14
    constexpr std::uint64_t kHigh = 1000000000000000;  // 10^15
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0) return false;
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int q = biased - 1075;
    // value lies in [2^(q+52), 2^(q+53)): floor(log10) of the lower end, or one more.
    int e10 = ((q + 52) * 78913) >> 18;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int k = 14 - e10;
        const int shift = -(q + k);
        if (k < 0 || k >= static_cast<int>(kPowersOfFive.size()) || shift <= 0 || shift >= 128) {
            return false;
        }
        const Uint128 product =
            static_cast<Uint128>(m) * kPowersOfFive[static_cast<std::size_t>(k)];
        const Uint128 high = product >> shift;
        if (high >= kHigh) {
            ++e10;
            continue;
        }
        auto n = static_cast<std::uint64_t>(high);
        const Uint128 rest = product - (high << shift);
        const Uint128 half = static_cast<Uint128>(1) << (shift - 1);
        if (rest > half || (rest == half && (n & 1) != 0)) ++n;
        if (n == kHigh) {
            n = kLow;
            ++e10;
        }
        whole = n;
        exp10 = e10;
        return true;
    }
    return false;
}

// The same for any finite value other than zero, through the library's correctly rounded
// conversion. Next to the largest double, rounding can go past it (DBL_MAX gives
// 1.79769313486232E308), and such a text reads as no number at all. There the digits are cut
// instead: rounding went up, so one unit less in the last digit is the value cut to 15 digits,
// which is in range. (The range ends at 1.797...E308, so the first digit never changes.)
// `digits` has room for fifteen.
void RoundToFifteenDigitsByText(double value, char* digits, int& exp10) {
    // d.dddddddddddddde±XX
    char sci[32];
    const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 14);
    const char* p = sci;
    if (*p == '-') ++p;
    int count = 0;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p != '.') digits[count++] = *p;
    }
    std::from_chars(*(p + 1) == '+' ? p + 2 : p + 1, res.ptr, exp10);
    double back = 0;
    if (std::from_chars(sci, res.ptr, back).ec == std::errc::result_out_of_range) {
        int k = count - 1;
        while (k > 0 && digits[k] == '0') digits[k--] = '9';
        --digits[k];
    }
}

}  // namespace

char* WriteDouble(char* out, double value) {
    if (!std::isfinite(value)) {
        std::memcpy(out, "null", 4);
        return out + 4;
    }
    if (value == 0) {
        *out = '0';
        return out + 1;
    }
    // Fifteen digits, then zeros, so that every part is copied sixteen bytes at a time.
    char digits[32];
    std::memset(digits + 15, '0', sizeof digits - 15);
    int exp10 = 0;  // value = d.dddd x 10^exp10
    std::uint64_t whole = 0;
    int count = 15;  // digits up to the last that is not zero
    if (RoundToFifteenDigits(std::fabs(value), whole, exp10)) {
        // The trailing zeros from the number: eight, four, two and one at a time.
        std::uint64_t rest = whole;
        for (const auto& [power, zeros] :
             {std::pair<std::uint64_t, int>{100000000, 8}, {10000, 4}, {100, 2}, {10, 1}}) {
            if (rest % power == 0) {
                rest /= power;
                count -= zeros;
            }
        }
        // The first seven digits and the last eight, each half taken apart in 32 bits, the two
        // side by side.
        auto high = static_cast<std::uint32_t>(whole / 100000000);
        auto low = static_cast<std::uint32_t>(whole % 100000000);
        for (int k = 13; k >= 7; k -= 2) {
            std::memcpy(digits + k, kDigitPairs + 2 * (low % 100), 2);
            low /= 100;
        }
        for (int k = 5; k >= 1; k -= 2) {
            std::memcpy(digits + k, kDigitPairs + 2 * (high % 100), 2);
            high /= 100;
        }
        digits[0] = static_cast<char>('0' + high);
    } else {
        RoundToFifteenDigitsByText(value, digits, exp10);
        while (count > 1 && digits[count - 1] == '0') --count;
    }
    const int e = exp10 + 1;  // value = 0.d1d2... x 10^e

    char* o = out;
    if (value < 0) *o++ = '-';
    if (e > 15 || e < -3) {
        *o++ = digits[0];
        if (count > 1) {
            *o++ = '.';
            std::memcpy(o, digits + 1, 16);
            o += count - 1;
        }
        *o++ = 'E';
        o = std::to_chars(o, o + 8, e - 1).ptr;
    } else if (e <= 0) {
        std::memcpy(o, "0.000000", 8);
        o += 2 - e;
        std::memcpy(o, digits, 16);
        o += count;
    } else {
        // The digits after the last one that counts are zeros, as the whole part needs them.
        std::memcpy(o, digits, 16);
        o += e;
        if (count > e) {
            *o++ = '.';
            std::memcpy(o, digits + e, 16);
            o += count - e;
        }
    }
    return o;
}

void AppendDouble(std::string& out, double value) {
    char buf[kMaxDoubleText];
    out.append(buf, static_cast<std::size_t>(WriteDouble(buf, value) - buf));
}

char* WriteInteger(char* out, std::int64_t value) {
    auto u = static_cast<std::uint64_t>(value);
    if (value < 0) {
        *out++ = '-';
        u = 0 - u;
    }
    const int digits = DigitCount(u);
    char* p = out + digits;
    while (u > 0xFFFFFFFF) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * (u % 100), 2);
        u /= 100;
    }
    // The rest, and most numbers whole, fit 32 bits, where dividing by 100 is cheaper.
    auto v = static_cast<std::uint32_t>(u);
    while (v >= 100) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        std::memcpy(p - 2, kDigitPairs + 2 * v, 2);
    } else {
        p[-1] = static_cast<char>('0' + v);
    }
    return out + digits;
}

void AppendInteger(std::string& out, std::int64_t value) {
    char buf[kMaxIntegerText];
    out.append(buf, static_cast<std::size_t>(WriteInteger(buf, value) - buf));
}

bool ParseInt64(std::string_view text, std::int64_t& value) {
    text = DropPlus(kq::text::trim(text, kBlanks));
    if (text.empty()) return false;
    std::int64_t v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
    value = v;
    return true;
}

bool ParseDouble(std::string_view text, double& value) {
    text = DropPlus(kq::text::trim(text, kBlanks));
    if (text.empty()) return false;
    // from_chars also knows "inf", "nan" and friends, which are no numbers here.
    bool digit = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E') {
            return false;
        }
    }
    if (!digit) return false;
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
    value = v;
    return true;
}

bool IsIntegerText(std::string_view text) {
    text = kq::text::trim(text, kBlanks);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace kq::json
