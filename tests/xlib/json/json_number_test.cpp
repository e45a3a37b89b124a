/*
 * Checks that XJSONWriter writes a double with at most fifteen significant digits in a general
 * format. Moderate magnitudes come out as plain decimals, others as E with no plus sign and no
 * leading zeros in the exponent, and NaN and both infinities come out as null. Each value is
 * written alone inside an array and the brackets are cut away. The whole table runs a second time
 * under a locale whose decimal point is a comma, together with a read of a bare number and of a
 * number held in a string.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "xlib/json/json_reader.h"
#include "xlib/json/json_writer.h"

namespace {

// Each case pairs a double with the exact text the writer must give for it.
struct NumberCase {
    double value;
    const char* text;
};

const std::vector<NumberCase>& NumberCases() {
    // The switch to E happens below 0.0001, which stays decimal while 0.00001 becomes 1E-5. At the
    // top end, 999999999999999 still fits in fifteen digits but 1E15 does not. Negative zero is
    // written "0", and 0.9999999999999999 rounds up to "1".
    static const std::vector<NumberCase> cases = {
        {0.1, "0.1"},
        {100.0, "100"},
        {1.5E-7, "1.5E-7"},
        {2.5E20, "2.5E20"},
        {-0.25, "-0.25"},
        {1.0 / 3.0, "0.333333333333333"},
        {1E15, "1E15"},
        {999999999999999.0, "999999999999999"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {1.0, "1"},
        {0.5, "0.5"},
        {123.456, "123.456"},
        {0.0, "0"},
        {-0.0, "0"},
        {-1.0 / 3.0, "-0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {123456789012345678.0, "1.23456789012346E17"},
        {1234.5E-10, "1.2345E-7"},
        {5E-324, "4.94065645841247E-324"},
        // Rounded to nearest this would be 1.79769313486232E308, beyond the largest double.
        {std::numeric_limits<double>::max(), "1.79769313486231E308"},
        {-std::numeric_limits<double>::max(), "-1.79769313486231E308"},
        {1.797693134862315E308, "1.79769313486231E308"},
        {1.797693134862314E308, "1.79769313486231E308"},
        {std::numeric_limits<double>::min(), "2.2250738585072E-308"},
        {0.9999999999999999, "1"},
        {std::nan(""), "null"},
        {-std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    return cases;
}

// The writer lives in its own block so it is gone before the text is cut. The substr drops the
// leading "[" and the trailing "]", so "[0.5]" becomes "0.5".
std::string WriteOne(double value) {
    std::string text;
    {
        XJSONWriter w(text);
        w.WriteBeginArray().WriteDouble(value).WriteEndArray();
    }
    return text.substr(1, text.size() - 2);
}

void ExpectNumberTable() {
    for (const auto& c : NumberCases()) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WriteOne(c.value), c.text);
    }
}

TEST(XJSONWriterNumberTest, FifteenDigitGeneralFormat) {
    ExpectNumberTable();
}

// A Qt program switches the C locale to the user's; the text must not follow it.
TEST(XJSONWriterNumberTest, CommaLocaleChangesNothing) {
    // The old locale name is copied into a std::string because a later setlocale call may
    // overwrite the buffer that the returned pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    // This confirms the comma locale is really active, so the table run below actually tests it.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    ExpectNumberTable();
    // The second element is a string, and ReadDouble must still answer 2.25 for it under the comma
    // locale.
    XJSONReader r("[0.5,\"2.25\"]");
    r.ReadBeginArray();
    EXPECT_EQ(r.ReadDouble(), 0.5);
    EXPECT_EQ(r.ReadDouble(), 2.25);
    std::setlocale(LC_ALL, previous.c_str());
}

}  // namespace
