/*
 * Implements LogValue, a tagged value that holds text, an integer, a floating value or nested
 * items under a variant-style type code, plus the en-US text renderings the logger uses.
 * Constructors and factories set the type and one storage field; typed, reference and the array
 * factories adjust the code afterwards. toText gives the plain form. VariantToStr gives the log
 * form, with #EMPTY, #NULL, millisecond dates and an optional {type} suffix. VarArrayToStr renders
 * one- and two-dimension arrays by calling VariantToStr for each item. Floats go through to_chars,
 * which ignores the locale.
 */
#include "zorv/client/log_value.h"

#include <QString>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "zorv/client/decimal_text.h"

using kq::log::DateTimeToLogStr;
using kq::log::DateTimeToPlainStr;
using kq::log::LogValue;

LogValue::LogValue(const char* text) : type_(kq::log::UString), s_(text ? text : "") {}
LogValue::LogValue(std::string text) : type_(kq::log::UString), s_(std::move(text)) {}
LogValue::LogValue(std::string_view text) : type_(kq::log::UString), s_(text) {}
LogValue::LogValue(const QString& text) : type_(kq::log::UString), s_(text.toStdString()) {}
LogValue::LogValue(bool value) : type_(kq::log::Boolean), i_(value ? 1 : 0) {}
LogValue::LogValue(int value) : type_(kq::log::Integer), i_(value) {}
LogValue::LogValue(unsigned value) : type_(kq::log::LongWord), i_(value) {}
LogValue::LogValue(long value) : type_(kq::log::Int64), i_(value) {}
// The unsigned value is kept bit for bit in the signed field; the UInt64 type makes toText read it
// back through asUInt.
LogValue::LogValue(unsigned long value)
    : type_(kq::log::UInt64), i_(static_cast<std::int64_t>(value)) {}
LogValue::LogValue(long long value) : type_(kq::log::Int64), i_(value) {}
LogValue::LogValue(unsigned long long value)
    : type_(kq::log::UInt64), i_(static_cast<std::int64_t>(value)) {}
LogValue::LogValue(double value) : type_(kq::log::Double), d_(value) {}
LogValue::LogValue(TDateTime value) : type_(kq::log::Date), d_(value.days) {}

LogValue LogValue::null() {
    LogValue v;
    v.type_ = kq::log::Null;
    return v;
}

LogValue LogValue::dateTime(double days) {
    LogValue v;
    v.type_ = kq::log::Date;
    v.d_ = days;
    return v;
}

LogValue LogValue::error(std::uint32_t code) {
    LogValue v;
    v.type_ = kq::log::Error;
    v.i_ = code;
    return v;
}

LogValue LogValue::typed(std::uint16_t type, LogValue value) {
    value.type_ = type;
    // Rounding to float makes a value retyped as Single print as the single-precision number it
    // holds: 0.1 becomes 0.100000001490116..., which shows as "0.1" at 7 digits.
    if ((type & kq::log::TypeMask) == kq::log::Single) value.d_ = static_cast<float>(value.d_);
    return value;
}

LogValue LogValue::array(std::vector<LogValue> items, std::uint16_t elementType) {
    std::size_t n = items.size();
    return arrayND({n}, std::move(items), elementType);
}

LogValue LogValue::array2D(std::size_t rows, std::size_t columns, std::vector<LogValue> items,
                           std::uint16_t elementType) {
    return arrayND({rows, columns}, std::move(items), elementType);
}

LogValue LogValue::arrayND(std::vector<std::size_t> dimensions, std::vector<LogValue> items,
                           std::uint16_t elementType) {
    LogValue v;
    // Only the element type's bits within TypeMask are kept, joined with the Array flag.
    v.type_ = static_cast<std::uint16_t>(kq::log::Array | (elementType & kq::log::TypeMask));
    std::size_t count = 1;
    // The item count is the product of the dimensions: 2 by 3 gives 6, an empty dimension list
    // gives 1 and any zero dimension gives 0. A longer item list is cut to that count.
    for (auto d : dimensions) count *= d;
    items.resize(count);  // a short list is padded with empty values rather than read past
    v.dims_ = std::move(dimensions);
    v.items_ = std::move(items);
    return v;
}

LogValue LogValue::reference(LogValue target) {
    target.type_ |= kq::log::ByRef;
    return target;
}

using kq::log::decimal;

namespace {

std::string decimalU(std::uint64_t v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// General format with `precision` significant digits: fixed notation while the integer
// part fits the precision and the value is at least 0.00001, scientific otherwise.
std::string generalFloat(double value, int precision) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";
    char buf[64];
    // Scientific notation with precision-1 decimals gives exactly `precision` significant digits,
    // already rounded; the rest of the function only rearranges them. Example: 1234.5 at 15 gives
    // "1.23450000000000e+03".
    auto r =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision - 1);
    std::string s(buf, r.ptr);
    bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    auto e = s.find('e');
    int exponent = 0;
    // from_chars rejects a leading '+', so that sign is skipped; a '-' is read as part of the
    // exponent.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exponent);
    std::string digits;
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] != '.') digits += s[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    // Fixed notation when the exponent lies in -5 to precision-1. At 15 digits, 1234.5 (exponent
    // 3) splits after four digits into "1234.5", 0.00001234 (exponent -5) becomes "0." plus four
    // zeros plus "1234", and 1200 pads "12" with two zeros.
    if (exponent < precision && exponent >= -5) {
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else if (static_cast<int>(digits.size()) <= exponent + 1) {
            out += digits;
            out.append(static_cast<std::size_t>(exponent + 1 - static_cast<int>(digits.size())),
                       '0');
        } else {
            out += digits.substr(0, static_cast<std::size_t>(exponent + 1));
            out += '.';
            out += digits.substr(static_cast<std::size_t>(exponent + 1));
        }
    } else {
        // Scientific form: 1e20 at 15 digits gives "1E" followed by decimal(20), with no fraction
        // because one digit is left.
        out += digits[0];
        if (digits.size() > 1) out.append(".").append(digits, 1);
        out.append("E").append(decimal(exponent));
    }
    return out;
}

struct DateParts {
    std::int64_t year;
    unsigned month, day, hour, minute, second, ms;
};

// Days since 1899-12-30 (fraction = time of day; for negative days the fraction is taken
// as its absolute value, as the date-time type defines).
DateParts splitDate(double days) {
    // Non-finite or huge inputs print as the epoch day, 12/30/1899.
    if (!std::isfinite(days) || std::fabs(days) > 3e6) days = 0;  // out of any calendar
    double whole = std::trunc(days);
    // The fraction becomes milliseconds of the day, always positive: -1.25 gives day -1 and
    // 21600000 ms, which is 6:00 AM on 12/29/1899.
    auto ms = static_cast<std::int64_t>(std::llround(std::fabs(days - whole) * 86400000.0));
    auto day = static_cast<std::int64_t>(whole);
    // Rounding can reach a whole day (0.9999999999 rounds to 86400000 ms), so the day steps one
    // further from zero and the time becomes midnight.
    if (ms >= 86400000) {
        ms -= 86400000;
        day += days < 0 ? -1 : 1;
    }
    // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
    std::int64_t z = day - 25569 + 719468;
    // Rounds the division down for negative counts, so every era covers whole 400-year blocks.
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    auto doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    unsigned d = doy - (153 * mp + 2) / 5 + 1;
    unsigned m = mp < 10 ? mp + 3 : mp - 9;
    DateParts p{};
    p.year = y + (m <= 2 ? 1 : 0);
    p.month = m;
    p.day = d;
    auto msu = static_cast<unsigned>(ms);
    p.hour = msu / 3600000;
    p.minute = msu / 60000 % 60;
    p.second = msu / 1000 % 60;
    p.ms = msu % 1000;
    return p;
}

std::string dateText(double days, bool withMs) {
    DateParts p = splitDate(days);
    // Example: 0.0 in the plain form gives "12/30/1899", while 1.5 in the log form gives
    // "12/31/1899 12:00:00 PM.000".
    if (!withMs && p.hour == 0 && p.minute == 0 && p.second == 0 && p.ms == 0) {
        // The plain form leaves out a midnight time, as the usual date-time text does.
        char day[48];
        std::snprintf(day, sizeof day, "%u/%u/%lld", p.month, p.day,
                      static_cast<long long>(p.year));
        return day;
    }
    // Hours 0 and 12 both show as 12, so midnight reads 12 AM and noon 12 PM.
    unsigned h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%u/%u/%lld %u:%02u:%02u %s", p.month, p.day,
                  static_cast<long long>(p.year), h12, p.minute, p.second,
                  p.hour < 12 ? "AM" : "PM");
    std::string s = buf;
    if (withMs) {
        std::snprintf(buf, sizeof buf, ".%03u", p.ms);
        s += buf;
    }
    return s;
}

std::string errorText(std::uint64_t code) {
    char buf[32];
    // Upper-case hexadecimal after a '$': code 31 gives "Error($1F)".
    std::snprintf(buf, sizeof buf, "Error($%llX)", static_cast<unsigned long long>(code));
    return buf;
}

// Indexed by basic type codes 0 to 20; typeIndex answers 21 for every code it does not name.
constexpr std::array<const char*, 22> kTypeNames = {
    "Default",  "Null",     "Smallint", "Integer",    "Single",   "Double",
    "Currency", "Date",     "OleStr",   "Dispatch",   "Error",    "Boolean",
    "Variant",  "Unknown",  "Decimal",  "Undefined",  "Shortint", "Byte",
    "Word",     "LongWord", "Int64",    "Unsupported"};

int typeIndex(int varType) {
    int basic = varType & kq::log::TypeMask;
    if (basic < 21) return basic;
    // The String code lies outside 0 to 20 and shares the name at index 8.
    if (basic == kq::log::String) return 8;
    return 21;
}

}  // namespace

std::string FloatToStr(double value) {
    return generalFloat(value, 15);
}
std::string kq::log::DateTimeToLogStr(double days) {
    return dateText(days, true);
}
std::string kq::log::DateTimeToPlainStr(double days) {
    return dateText(days, false);
}

std::string LogValue::toText() const {
    // Arrays use the log form without a type, so their items show #EMPTY, #NULL and millisecond
    // dates, unlike the scalar plain text below.
    if (isArray()) return VariantToStr(*this, false);
    switch (basicType()) {
        case kq::log::Empty:
        case kq::log::Null:
            return {};
        case kq::log::Boolean:
            return i_ ? "True" : "False";
        case kq::log::Smallint:
        case kq::log::Integer:
        case kq::log::Shortint:
        case kq::log::Byte:
        case kq::log::Word:
        case kq::log::LongWord:
        case kq::log::Int64:
            return decimal(i_);
        case kq::log::UInt64:
            return decimalU(asUInt());
        case kq::log::Single:
            // Single uses 7 significant digits; Double and Currency use 15.
            return generalFloat(d_, 7);
        case kq::log::Double:
        case kq::log::Currency:
            return FloatToStr(d_);
        case kq::log::Date:
            return DateTimeToPlainStr(d_);
        case kq::log::Error:
            return errorText(asUInt());
        default:
            // Text types and any other code answer the stored string.
            return s_;
    }
}

std::string VarTypeToString(int varType) {
    // Only the bare String code answers "string"; with the Array or ByRef flag it takes the table
    // name. Otherwise Array of Integer gives "Array of Integer", a by-reference Double gives
    // "Double (Reference)", and an unnamed code prints its number.
    if (varType == kq::log::String) return "string";
    int index = typeIndex(varType);
    std::string name = index == 21 ? decimal(varType & kq::log::TypeMask)
                                   : kTypeNames[static_cast<std::size_t>(index)];
    if (varType & kq::log::Array) name = "Array of " + name;
    if (varType & kq::log::ByRef) name += " (Reference)";
    return name;
}

std::string VariantToStr(const LogValue& value, bool IncludeType) {
    std::string text;
    if (value.isArray()) {
        text = VarArrayToStr(value, '\0', '\r');
    } else {
        switch (value.basicType()) {
            case kq::log::Empty:
                text = "#EMPTY";
                break;
            case kq::log::Null:
                text = "#NULL";
                break;
            case kq::log::Date:
                text = DateTimeToLogStr(value.asDouble());
                break;
            default:
                text = value.toText();
        }
    }
    // Example: a true Boolean with IncludeType gives "True{Boolean}".
    if (IncludeType) text.append("{").append(VarTypeToString(value.type())).append("}");
    return text;
}

std::string VarArrayToStr(const LogValue& value, char delimiter, char LineDelimiter) {
    if (!value.isArray()) return value.toText();
    if (delimiter == '\0') delimiter = ',';  // the en-US list separator
    const auto& dims = value.dimensions();
    const auto& items = value.items();
    std::string text;
    // One dimension: the items joined by the delimiter, as in "[1,2,3]", or "[]" when there are
    // none.
    if (dims.size() == 1) {
        for (const auto& item : items) {
            text += VariantToStr(item, false);
            text += delimiter;
        }
        if (!text.empty()) text.pop_back();
    } else if (dims.size() == 2) {
        // Two dimensions: each row sits in its own brackets after a line delimiter, so 2 by 2
        // items 1 to 4 give "[\r[1,2]\r[3,4]]" with the defaults. A zero dimension gives "[]".
        if (dims[0] > 0 && dims[1] > 0) {
            for (std::size_t r = 0; r < dims[0]; ++r) {
                std::string row;
                for (std::size_t c = 0; c < dims[1]; ++c) {
                    // Row-major order: item r*columns+c exists because arrayND sized the items to
                    // the product of the dimensions.
                    row += VariantToStr(items[r * dims[1] + c], false);
                    row += delimiter;
                }
                row.pop_back();
                text += LineDelimiter;
                text += "[" + row + "]";
            }
        }
    } else {
        // Any other dimension count, none included, prints only the count, e.g. "[Array Dim=3]".
        text = "Array Dim=" + decimal(static_cast<std::int64_t>(dims.size()));
    }
    return "[" + text + "]";
}
