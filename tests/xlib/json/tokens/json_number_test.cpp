#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "xlib/json/tokens/json_reader.h"
#include "xlib/json/tokens/json_writer.h"

namespace {

struct NumberCase {
    double value;
    const char* text;
};

const std::vector<NumberCase>& NumberCases() {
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
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    ExpectNumberTable();
    XJSONReader r("[0.5,\"2.25\"]");
    r.ReadBeginArray();
    EXPECT_EQ(r.ReadDouble(), 0.5);
    EXPECT_EQ(r.ReadDouble(), 2.25);
    std::setlocale(LC_ALL, previous.c_str());
}

// Integers come out with all their digits, at every change in the number of digits.
TEST(XJSONWriterNumberTest, IntegersWithAllTheirDigits) {
    std::vector<std::int64_t> values = {0, std::numeric_limits<std::int64_t>::min(),
                                        std::numeric_limits<std::int64_t>::max()};
    for (std::int64_t p = 1; p <= std::numeric_limits<std::int64_t>::max() / 10; p *= 10) {
        for (const std::int64_t v : {p - 1, p, p + 1, 10 * p - 1}) {
            values.insert(values.end(), {v, -v});
        }
    }
    for (const std::int64_t v : values) {
        std::string text;
        {
            XJSONWriter w(text);
            w.WriteBeginArray().WriteInteger(v).WriteEndArray();
        }
        // Appended: GCC 12's -Wrestrict misfires on "literal" + std::string at -O3.
        EXPECT_EQ(text, std::string("[").append(std::to_string(v)).append("]"));
    }
}

// Fifteen significant digits rounded to nearest, ties to even, as the library's scientific
// conversion gives them: two different 15-digit decimals never read back as the same double,
// so comparing what both texts read back as compares their digits. The values sit where
// rounding is hardest: next to the midpoint between two 15-digit decimals, at exact binary
// ties, at the powers of ten and spread over the whole range.
TEST(XJSONWriterNumberTest, FifteenDigitsAsTheLibraryRoundsThem) {
    std::vector<double> values;
    std::mt19937_64 random(21);
    for (int i = 0; i < 20000; ++i) {
        const auto midpoint = 100000000000000 + random() % 900000000000000;
        const std::string text =
            std::to_string(midpoint) + "5e" + std::to_string(static_cast<int>(random() % 40) - 35);
        double v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        values.insert(values.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)});
        values.push_back(std::bit_cast<double>(random()));
    }
    for (std::int64_t n = 99999999999990; n < 100000000000010; ++n) {
        values.insert(values.end(), {n + 0.5, n * 10 + 5.0, n + 0.25});
    }
    for (int e = -20; e <= 20; ++e) {
        const double p = std::pow(10.0, e);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300)});
    }
    for (const double v : values) {
        if (!std::isfinite(v) || v == 0) continue;
        char expected[32];
        const auto res = std::to_chars(expected, expected + sizeof expected, v,
                                       std::chars_format::scientific, 14);
        double want = 0;
        std::from_chars(expected, res.ptr, want);
        const std::string written = WriteOne(v);
        double got = 0;
        std::from_chars(written.data(), written.data() + written.size(), got);
        ASSERT_EQ(got, want) << written << " for " << std::string(expected, res.ptr);
    }
}

}  // namespace
