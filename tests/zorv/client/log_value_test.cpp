/*
 * Tests the text forms of LogValue: VariantToStr with and without a type suffix in braces, toText
 * as the plain conversion, VarTypeToString for type codes, and VarArrayToStr with chosen
 * delimiters. Most tests run tables, naming each row so a failure points at it. Date values are
 * day counts with the time of day as a fraction.
 */
#include "zorv/client/log_value.h"

#include <gtest/gtest.h>

#include <cstdint>

using kq::log::LogValue;

namespace {

// 2024-03-05 = 45356 days after 1899-12-30.
constexpr double kMarch5 = 45356.0;
double at(int h, int m, int s, int ms) {
    return kMarch5 + (((h * 60 + m) * 60 + s) * 1000 + ms) / 86400000.0;
}

struct VariantCase {
    const char* name;
    LogValue value;
    bool includeType;
    std::string expected;
};

class VariantToStrTable : public testing::TestWithParam<VariantCase> {};

TEST_P(VariantToStrTable, GivesTheFixedText) {
    const auto& c = GetParam();
    EXPECT_EQ(VariantToStr(c.value, c.includeType), c.expected);
}

// Doubles switch to exponent form for large and small magnitudes, two-dimensional arrays start
// each row with \r, three or more dimensions give only a summary, and a negative date such as
// -1.25 reads as the day before day zero at 6 AM, the quarter day counted forward.
std::vector<VariantCase> variantCases() {
    using V = LogValue;
    // Unnamed type codes print as numbers, as 258 for the Unicode string; dates append
    // milliseconds after AM or PM.
    return {
        {"empty", V(), false, "#EMPTY"},
        {"null", V::null(), false, "#NULL"},
        {"emptyTyped", V(), true, "#EMPTY{Default}"},
        {"nullTyped", V::null(), true, "#NULL{Null}"},
        {"unicodeString", V("abc"), true, "abc{258}"},
        {"ansiString", V::typed(kq::log::String, V("abc")), true, "abc{string}"},
        {"boolean", V(true), false, "True"},
        {"double", V(0.1), false, "0.1"},
        {"doubleBig", V(1e20), false, "1E20"},
        {"doubleSmall", V(1.5e-6), false, "1.5E-6"},
        {"doubleFixed", V(-1234.5), false, "-1234.5"},
        {"error", V::error(0x80004005u), false, "Error($80004005)"},
        {"array1D", V::array({1, 2, 3}, kq::log::Integer), false, "[1,2,3]"},
        {"array1DTyped", V::array({1, 2, 3}, kq::log::Integer), true, "[1,2,3]{Array of Integer}"},
        {"array1DEmpty", V::array({}), false, "[]"},
        {"array1DNested", V::array({V(), V::null(), V("x")}), false, "[#EMPTY,#NULL,x]"},
        {"array2x2", V::array2D(2, 2, {"a", "b", "c", "d"}), false, "[\r[a,b]\r[c,d]]"},
        {"array1x1", V::array2D(1, 1, {"x"}), false, "[\r[x]]"},
        {"array2DEmptyDim", V::array2D(2, 0, {}), false, "[]"},
        {"array3D", V::arrayND({2, 2, 2}, {}), false, "[Array Dim=3]"},
        {"referenceInt", V::reference(V(7)), true, "7{Integer (Reference)}"},
        {"datePm", V::dateTime(at(13, 2, 3, 7)), false, "3/5/2024 1:02:03 PM.007"},
        {"dateMidnight", V::dateTime(kMarch5), false, "3/5/2024 12:00:00 AM.000"},
        {"dateNoon", V::dateTime(at(12, 0, 0, 999)), false, "3/5/2024 12:00:00 PM.999"},
        {"dateZero", V::dateTime(0), true, "12/30/1899 12:00:00 AM.000{Date}"},
        {"dateNegative", V::dateTime(-1.25), false, "12/29/1899 6:00:00 AM.000"},
    };
}

// Uses each case name as the test name, so rows show up and fail one by one.
INSTANTIATE_TEST_SUITE_P(Cases, VariantToStrTable, testing::ValuesIn(variantCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every integer kind in one table: the C++ type a value is made from (or the type given to
// typed) decides its type code; the plain text and the typed log text follow from code and value.
TEST(LogValueIntegerKinds, TypeCodePlainTextAndTypedText) {
    using V = LogValue;
    // One integer kind: the value, the type code it must carry, its plain text and its typed text.
    struct Case {
        const char* name;
        LogValue value;
        std::uint16_t type;
        const char* text;       // toText()
        const char* typedText;  // VariantToStr(value, true)
    };
    const Case cases[] = {
        {"int", V(42), kq::log::Integer, "42", "42{Integer}"},
        {"intNegative", V(-7), kq::log::Integer, "-7", "-7{Integer}"},
        {"unsigned", V(4000000000u), kq::log::LongWord, "4000000000", "4000000000{LongWord}"},
        {"long", V(-9000000000L), kq::log::Int64, "-9000000000", "-9000000000{Int64}"},
        {"longLong", V(-9000000000LL), kq::log::Int64, "-9000000000", "-9000000000{Int64}"},
        {"unsignedLong", V(18446744073709551615UL), kq::log::UInt64, "18446744073709551615",
         "18446744073709551615{21}"},
        {"unsignedLongLong", V(18446744073709551615ULL), kq::log::UInt64, "18446744073709551615",
         "18446744073709551615{21}"},
        {"smallint", V::typed(kq::log::Smallint, V(-300)), kq::log::Smallint, "-300",
         "-300{Smallint}"},
        {"shortint", V::typed(kq::log::Shortint, V(-5)), kq::log::Shortint, "-5", "-5{Shortint}"},
        {"byte", V::typed(kq::log::Byte, V(200)), kq::log::Byte, "200", "200{Byte}"},
        {"word", V::typed(kq::log::Word, V(60000)), kq::log::Word, "60000", "60000{Word}"},
    };
    // Each row checks three views; UInt64 has no name, so its typed text ends in {21}.
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.type(), c.type) << c.name;
        EXPECT_EQ(c.value.toText(), c.text) << c.name;
        EXPECT_EQ(VariantToStr(c.value, true), c.typedText) << c.name;
    }
}

// Names come from the low bits, 0x2000 adds "Array of", 0x4000 adds "(Reference)", and a code with
// no name prints in decimal; 0x0100 reads "string" alone but "OleStr" with either flag.
TEST(VarTypeToString, NamesTypesArraysAndReferences) {
    struct {
        int code;
        const char* name;
    } cases[] = {
        {0x0000, "Default"},
        {0x0003, "Integer"},
        {0x0100, "string"},
        {0x0102, "258"},
        {0x0014, "Int64"},
        {0x0015, "21"},
        {0x2003, "Array of Integer"},
        {0x2100, "Array of OleStr"},
        {0x4003, "Integer (Reference)"},
        {0x6005, "Array of Double (Reference)"},
        {0x4100, "OleStr (Reference)"},
        {0x0FFF, "4095"},
    };
    for (const auto& c : cases) EXPECT_EQ(VarTypeToString(c.code), c.name) << c.code;
}

// A 2x2 grid with ';' and '\n' puts each row on its own line; a scalar comes back as its plain
// text.
TEST(VarArrayToStr, UsesGivenDelimitersAndPassesScalarsThrough) {
    auto grid = LogValue::array2D(2, 2, {1, 2, 3, 4}, kq::log::Integer);
    EXPECT_EQ(VarArrayToStr(grid, ';', '\n'), "[\n[1;2]\n[3;4]]");
    EXPECT_EQ(VarArrayToStr(LogValue(5)), "5");
    EXPECT_EQ(VarArrayToStr(LogValue()), "");  // plain conversion: empty gives no text
}

// toText drops the #EMPTY and #NULL markers and the milliseconds, and a whole-day date shows no
// time.
TEST(PlainText, DiffersFromVariantToStrForEmptyAndDates) {
    EXPECT_EQ(LogValue().toText(), "");
    EXPECT_EQ(LogValue::null().toText(), "");
    EXPECT_EQ(LogValue::dateTime(at(9, 5, 0, 300)).toText(), "3/5/2024 9:05:00 AM");
    EXPECT_EQ(LogValue(TDateTime(kMarch5)).toText(), "3/5/2024");
    EXPECT_EQ(LogValue(std::string_view("sv")).toText(), "sv");
}

}  // namespace
