/*
 * Formats a printf-like string with typed log values, independent of the locale. FormatUS walks
 * the format once, copying plain text and taking the arguments in order, one per specifier of the
 * form %[-][width][.precision]type, where type is d, u, x, s, f, n, e or g in either case. Each
 * type checks the argument's kind with isInteger or isFloat, builds its digits with std::to_chars
 * through the helpers, then pads to the width with blanks. A malformed specifier, too few
 * arguments, a wrong kind or an unknown type returns false with out partly written; arguments left
 * over are not checked.
 */
#include "zorv/client/log_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/text/ascii_text.h"

using kq::log::LogValue;

namespace {

bool isInteger(const LogValue& v) {
    if (v.isArray()) return false;
    switch (v.basicType()) {
        case kq::log::Smallint:
        case kq::log::Integer:
        case kq::log::Shortint:
        case kq::log::Byte:
        case kq::log::Word:
        case kq::log::LongWord:
        case kq::log::Int64:
        case kq::log::UInt64:
            return true;
        default:
            return false;
    }
}

bool isFloat(const LogValue& v) {
    if (v.isArray()) return false;
    auto t = v.basicType();
    return t == kq::log::Single || t == kq::log::Double || t == kq::log::Currency;
}

// Integers widen to float conversions; nothing else converts.
bool numberOf(const LogValue& v, double& out) {
    if (isFloat(v)) {
        out = v.asDouble();
        return true;
    }
    if (!isInteger(v)) return false;
    out = v.basicType() == kq::log::UInt64 ? static_cast<double>(v.asUInt())
                                           : static_cast<double>(v.asInt());
    return true;
}

// For u and x a negative value of a 32-bit kind shows as its 32-bit two's complement (-1 is
// FFFFFFFF); the 64-bit kinds give all 64 bits.
std::uint64_t unsignedOf(const LogValue& v) {
    if (v.basicType() == kq::log::Int64 || v.basicType() == kq::log::UInt64) return v.asUInt();
    return static_cast<std::uint32_t>(v.asInt());
}

std::string digitsOf(std::uint64_t v, int base) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, base);
    // to_chars writes lower-case hex digits; upper-casing turns 255 under x into "FF".
    return kq::text::upperAscii(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

std::string zeroPad(std::string digits, int precision) {
    // Precision is a minimum digit count: "42" with precision 5 becomes "00042"; -1 or a smaller
    // precision leaves the digits as they are.
    if (precision > static_cast<int>(digits.size()))
        digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
    return digits;
}

std::string fixed(double v, int decimals) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

std::string withThousands(const std::string& number) {
    // Only the integer part is grouped and a leading minus is kept aside: "-1234567.50" becomes
    // "-1,234,567.50".
    std::size_t start = number[0] == '-' ? 1 : 0;
    std::size_t end = number.find('.');
    if (end == std::string::npos) end = number.size();
    std::string out = number.substr(0, start);
    for (std::size_t i = start; i < end; ++i) {
        // A comma goes before a digit when the digits left before the point are a multiple of
        // three: in "1234", i=1 leaves 3, so "1,234".
        if (i > start && (end - i) % 3 == 0) out += ',';
        out += number[i];
    }
    return out + number.substr(end);
}

// d.dddE+ddd with `digits` significant digits.
std::string scientific(double v, int digits) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    char buf[64];
    // to_chars counts the digits after the point, hence digits-1: 1234.5 with 3 digits gives
    // "1.23e+03", rebuilt as "1.23E+003".
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, digits - 1);
    std::string s(buf, r.ptr);
    auto e = s.find('e');
    std::string mantissa = s.substr(0, e);
    char sign = s[e + 1];
    std::string exponent = zeroPad(s.substr(e + 2), 3);
    return mantissa + "E" + sign + exponent;
}

}  // namespace

bool kq::log::FormatUS(std::string_view format, const std::vector<LogValue>& args,
                       std::string& out) {
    out.clear();
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        // A lone % at the end of the format fails.
        if (++i >= format.size()) return false;
        if (format[i] == '%') {
            out += '%';
            continue;
        }
        bool left = false;
        if (format[i] == '-') {
            left = true;
            ++i;
        }
        int width = 0, precision = -1;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            width = width * 10 + (format[i++] - '0');
        if (i < format.size() && format[i] == '.') {
            precision = 0;
            ++i;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9')
                precision = precision * 10 + (format[i++] - '0');
        }
        // Also fails when the specifier ends before its type letter, and caps width at 4096 and
        // precision at 300.
        if (i >= format.size() || width > 4096 || precision > 300 || next >= args.size())
            return false;
        const LogValue& arg = args[next++];
        // Setting bit 0x20 maps an ASCII capital to its lower case, so 'D' is handled as 'd'.
        char type = static_cast<char>(format[i] | 0x20);  // case does not matter
        std::string text;
        double number = 0;
        switch (type) {
            case 'd':
                if (!isInteger(arg)) return false;
                if (arg.basicType() == kq::log::UInt64) {
                    text = zeroPad(digitsOf(arg.asUInt(), 10), precision);
                } else {
                    std::int64_t v = arg.asInt();
                    // The magnitude is negated in unsigned arithmetic, so INT64_MIN needs no
                    // signed overflow; the sign goes on after the zero padding, so -5 with .3
                    // gives "-005".
                    std::uint64_t magnitude =
                        v < 0 ? ~static_cast<std::uint64_t>(v) + 1 : static_cast<std::uint64_t>(v);
                    text = zeroPad(digitsOf(magnitude, 10), precision);
                    if (v < 0) text.insert(0, 1, '-');
                }
                break;
            case 'u':
            case 'x':
                if (!isInteger(arg)) return false;
                text = zeroPad(digitsOf(unsignedOf(arg), type == 'u' ? 10 : 16), precision);
                break;
            case 's':
                text = arg.toText();
                // Precision truncates the text to that many bytes.
                if (precision >= 0 && static_cast<int>(text.size()) > precision)
                    text.resize(static_cast<std::size_t>(precision));
                break;
            case 'f':
            case 'n':
                if (!numberOf(arg, number)) return false;
                // Two decimals by default; ".0" gives none.
                text = fixed(number, precision < 0 ? 2 : precision);
                // NAN and INF are left without grouping.
                if (type == 'n' && std::isfinite(number)) text = withThousands(text);
                break;
            case 'e':
                if (!numberOf(arg, number)) return false;
                // Significant digits: 15 when precision is absent or 0, at most 18.
                text = scientific(number, precision < 1 ? 15 : std::min(precision, 18));
                break;
            case 'g':
                if (!numberOf(arg, number)) return false;
                text = FloatToStr(number);
                break;
            default:
                return false;
        }
        // Width counts bytes; the '-' flag puts the blanks after the text.
        if (static_cast<int>(text.size()) < width) {
            std::string pad(static_cast<std::size_t>(width) - text.size(), ' ');
            text = left ? text + pad : pad + text;
        }
        out += text;
    }
    return true;
}
