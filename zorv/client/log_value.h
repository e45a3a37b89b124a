#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflection/tdatetime.h"

class QString;

// Variant type codes: the low 12 bits name the basic type, 0x2000 marks an array and
// 0x4000 a reference.
namespace kq::log {
constexpr std::uint16_t Empty = 0x0000;
constexpr std::uint16_t Null = 0x0001;
constexpr std::uint16_t Smallint = 0x0002;
constexpr std::uint16_t Integer = 0x0003;
constexpr std::uint16_t Single = 0x0004;
constexpr std::uint16_t Double = 0x0005;
constexpr std::uint16_t Currency = 0x0006;
constexpr std::uint16_t Date = 0x0007;
constexpr std::uint16_t OleStr = 0x0008;
constexpr std::uint16_t Error = 0x000A;
constexpr std::uint16_t Boolean = 0x000B;
constexpr std::uint16_t Variant = 0x000C;
constexpr std::uint16_t Shortint = 0x0010;
constexpr std::uint16_t Byte = 0x0011;
constexpr std::uint16_t Word = 0x0012;
constexpr std::uint16_t LongWord = 0x0013;
constexpr std::uint16_t Int64 = 0x0014;
constexpr std::uint16_t UInt64 = 0x0015;
constexpr std::uint16_t String = 0x0100;   // 8-bit string
constexpr std::uint16_t UString = 0x0102;  // the native (Unicode) string
constexpr std::uint16_t TypeMask = 0x0FFF;
constexpr std::uint16_t Array = 0x2000;
constexpr std::uint16_t ByRef = 0x4000;

// A loggable value carrying its variant type code, so that the log texts (and type names)
// come out the same for every caller. Arrays hold their elements row-major.
class LogValue {
public:
    LogValue() = default;  // empty
    LogValue(const char* text);
    LogValue(std::string text);
    LogValue(std::string_view text);
    LogValue(const QString& text);
    LogValue(bool value);
    LogValue(int value);
    LogValue(unsigned value);
    LogValue(long value);
    LogValue(unsigned long value);
    LogValue(long long value);
    LogValue(unsigned long long value);
    LogValue(double value);
    LogValue(TDateTime value);

    static LogValue null();
    static LogValue dateTime(double days);  // days since 1899-12-30
    static LogValue error(std::uint32_t code);
    // A value of an explicit basic type (e.g. kq::log::Smallint, kq::log::String); numbers
    // keep their value, texts their text.
    static LogValue typed(std::uint16_t type, LogValue value);
    static LogValue array(std::vector<LogValue> items,
                          std::uint16_t elementType = kq::log::Variant);
    static LogValue array2D(std::size_t rows, std::size_t columns, std::vector<LogValue> items,
                            std::uint16_t elementType = kq::log::Variant);
    // Any number of dimensions; items.size() must equal the product of the dimensions.
    static LogValue arrayND(std::vector<std::size_t> dimensions, std::vector<LogValue> items,
                            std::uint16_t elementType = kq::log::Variant);
    static LogValue reference(LogValue target);

    std::uint16_t type() const { return type_; }
    std::uint16_t basicType() const { return type_ & kq::log::TypeMask; }
    bool isArray() const { return (type_ & kq::log::Array) != 0; }
    const std::vector<std::size_t>& dimensions() const { return dims_; }
    const std::vector<LogValue>& items() const { return items_; }

    // The plain variant-to-text conversion: empty and null give "", Booleans "True"/"False",
    // numbers in a fixed '.' form, dates in the fixed en-US form.
    std::string toText() const;

    // Raw payload, for formatting.
    std::int64_t asInt() const { return i_; }
    std::uint64_t asUInt() const { return static_cast<std::uint64_t>(i_); }
    double asDouble() const { return d_; }
    const std::string& asString() const { return s_; }

private:
    std::uint16_t type_ = kq::log::Empty;
    std::int64_t i_ = 0;
    double d_ = 0;
    std::string s_;
    std::vector<std::size_t> dims_;
    std::vector<LogValue> items_;
};

}  // namespace kq::log

// Log text of a value: "#EMPTY", "#NULL", fixed date-time form, "Error($X)", arrays
// bracketed; with includeType the type name follows in braces.
std::string VariantToStr(const kq::log::LogValue& value, bool IncludeType = false);
// Arrays of one or two dimensions; a delimiter of '\0' means the en-US list separator ','.
std::string VarArrayToStr(const kq::log::LogValue& value, char delimiter = '\0',
                          char LineDelimiter = '\r');
std::string VarTypeToString(int varType);

// Shared text forms (fixed, locale-free).
std::string FloatToStr(double value);  // shortest general form, 15 digits, '.'

namespace kq::log {
std::string DateTimeToLogStr(double days);    // M/d/yyyy h:mm:ss AM/PM.zzz
std::string DateTimeToPlainStr(double days);  // M/d/yyyy h:mm:ss AM/PM; midnight: M/d/yyyy
}  // namespace kq::log
