#include "xlib/json/json_number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kq::json {
namespace {

std::string_view Trim(std::string_view text) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
    };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Sign handling for from_chars, which takes "-" but not "+".
std::string_view DropPlus(std::string_view text) {
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') {
        text.remove_prefix(1);
    }
    return text;
}

}  // namespace

void AppendDouble(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    if (value == 0) {
        out.push_back('0');
        return;
    }
    // d.dddddddddddddde±XX: 15 significant digits, correctly rounded.
    char sci[32];
    const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 14);
    const char* p = sci;
    const bool negative = *p == '-';
    if (negative) ++p;
    char digits[15];
    int count = 0;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p != '.') digits[count++] = *p;
    }
    int exp10 = 0;
    std::from_chars(*(p + 1) == '+' ? p + 2 : p + 1, res.ptr, exp10);
    // Next to the largest double, rounding can go past it (DBL_MAX gives 1.79769313486232E308),
    // and such a text reads as no number at all. There the digits are cut instead: rounding went
    // up, so one unit less in the last digit is the value cut to 15 digits, which is in range.
    // (The range ends at 1.797...E308, so the first digit never changes.)
    double back = 0;
    if (std::from_chars(sci, res.ptr, back).ec == std::errc::result_out_of_range) {
        int k = count - 1;
        while (k > 0 && digits[k] == '0') digits[k--] = '9';
        --digits[k];
    }
    while (count > 1 && digits[count - 1] == '0') --count;
    const int e = exp10 + 1;  // value = 0.d1d2... x 10^e

    char buf[40];
    char* o = buf;
    if (negative) *o++ = '-';
    if (e > 15 || e < -3) {
        *o++ = digits[0];
        if (count > 1) {
            *o++ = '.';
            for (int k = 1; k < count; ++k) *o++ = digits[k];
        }
        *o++ = 'E';
        o = std::to_chars(o, buf + sizeof buf, e - 1).ptr;
    } else if (e <= 0) {
        *o++ = '0';
        *o++ = '.';
        for (int k = 0; k < -e; ++k) *o++ = '0';
        for (int k = 0; k < count; ++k) *o++ = digits[k];
    } else {
        for (int k = 0; k < e; ++k) *o++ = k < count ? digits[k] : '0';
        if (count > e) {
            *o++ = '.';
            for (int k = e; k < count; ++k) *o++ = digits[k];
        }
    }
    out.append(buf, static_cast<std::size_t>(o - buf));
}

void AppendInteger(std::string& out, std::int64_t value) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, static_cast<std::size_t>(res.ptr - buf));
}

bool ParseInt64(std::string_view text, std::int64_t& value) {
    text = DropPlus(Trim(text));
    if (text.empty()) return false;
    std::int64_t v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
    value = v;
    return true;
}

bool ParseDouble(std::string_view text, double& value) {
    text = DropPlus(Trim(text));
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
    text = Trim(text);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace kq::json
