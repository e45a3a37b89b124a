#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <string>
#include <vector>

#include "xlib/json/tokens/json_reader.h"
#include "xlib/json/tokens/json_writer.h"

namespace {

// Texts that are easy to lose on the way out and back in.
std::vector<std::string> TrickyTexts() {
    std::vector<std::string> texts;
    for (int c = 0; c < 32; ++c) texts.emplace_back(1, static_cast<char>(c));
    texts.emplace_back("\x7F");
    texts.emplace_back("\xC3\xA9");          // e-acute
    texts.emplace_back("\xF0\x9F\x98\x80");  // U+1F600
    texts.emplace_back("\"");
    texts.emplace_back("\\");
    texts.emplace_back("\\\"");
    texts.emplace_back("\\u0041");
    std::string all;
    for (const auto& t : texts) all += t;
    texts.push_back("a" + all + "z");
    return texts;
}

TEST(XJSONRoundTripTest, WriterOutputReadsBackUnchanged) {
    const auto texts = TrickyTexts();
    std::string json;
    {
        XJSONWriter w(json);
        w.WriteBeginObject().WriteName("values").WriteBeginArray();
        for (const auto& t : texts) w.WriteString(t);
        w.WriteEndArray();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            w.WriteName("n" + texts[i]).WriteInteger(static_cast<std::int64_t>(i));
        }
        w.WriteEndObject();
    }
    for (const char ch : json) {
        const auto c = static_cast<unsigned char>(ch);
        ASSERT_TRUE(c >= 32 && c < 128) << "raw byte " << int(c) << " in " << json;
    }

    XJSONReader r(json);
    r.ReadBeginObject();
    EXPECT_EQ(r.ReadName(), "values");
    r.ReadBeginArray();
    for (const auto& t : texts) EXPECT_EQ(r.ReadString(), t);
    r.ReadEndArray();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(r.ReadName(), "n" + texts[i]);
        EXPECT_EQ(r.ReadInt64(), static_cast<std::int64_t>(i));
    }
    r.ReadEndObject();
    EXPECT_TRUE(r.Eof());
}

TEST(XJSONRoundTripTest, NumbersReadBackAsWritten) {
    const std::vector<double> doubles = {0.1, 100.0, 1.5E-7, 2.5E20, -0.25, 1E15, 0.0001, 0.00001};
    const std::vector<std::int64_t> integers = {0, -42, INT64_MIN, INT64_MAX};
    std::string json;
    {
        XJSONWriter w(json);
        w.WriteBeginArray();
        for (const double d : doubles) w.WriteDouble(d);
        for (const auto i : integers) w.WriteInteger(i);
        w.WriteEndArray();
    }
    XJSONReader r(json);
    r.ReadBeginArray();
    for (const double d : doubles) EXPECT_EQ(r.ReadDouble(), d);
    for (const auto i : integers) EXPECT_EQ(r.ReadInt64(), i);
    r.ReadEndArray();
}

TEST(XJSONRoundTripTest, NotANumberReadsBackAsNull) {
    std::string json;
    {
        XJSONWriter w(json);
        w.WriteBeginObject()
            .WriteName("x")
            .WriteDouble(std::nan(""))
            .WriteName("y")
            .WriteInteger(1);
        w.WriteEndObject();
    }
    XJSONReader r(json);
    r.ReadBeginObject();
    EXPECT_EQ(r.ReadName(), "x");
    EXPECT_TRUE(r.IsNull());
    r.ReadNull();
    EXPECT_EQ(r.ReadName(), "y");
    EXPECT_EQ(r.ReadInteger(), 1);
    r.ReadEndObject();
}

// Doubles at the edges of the range: each is written, read back by the reader, and written again.
// The reader must take every text the writer makes; what comes back is within the 15 digits and
// writes the same text again.
TEST(XJSONRoundTripTest, ExtremeDoublesReadBackWithinFifteenDigits) {
    using limits = std::numeric_limits<double>;
    std::vector<double> values = {
        limits::max(),
        limits::min(),
        limits::denorm_min(),
        std::nextafter(limits::min(), 0.0),  // the largest denormal
        limits::min() / 3,
        3 * limits::denorm_min(),
        0.0,
        static_cast<double>(INT64_MAX),
        static_cast<double>(INT64_MIN),
        1.797693134862315E308,
        1.79769313486231E308,
        1E308,
        9.999999999999999E307,
        1E-307,
        limits::epsilon(),
    };
    // The doubles just below the largest one: the first few round past it to 15 digits.
    for (double d = limits::max(), k = 0; k < 16; ++k) values.push_back(d = std::nextafter(d, 0.0));
    const std::size_t positives = values.size();
    for (std::size_t i = 0; i < positives; ++i) values.push_back(-values[i]);

    std::string json;
    {
        XJSONWriter w(json);
        w.WriteBeginArray();
        for (const double d : values) w.WriteDouble(d);
        w.WriteInteger(INT64_MAX).WriteInteger(INT64_MIN);
        w.WriteEndArray();
    }
    XJSONReader r(json);
    r.ReadBeginArray();
    std::vector<double> back;
    for (const double d : values) {
        double got = 0;
        ASSERT_NO_THROW(got = r.ReadDouble()) << d << " in " << json;
        EXPECT_TRUE(std::isfinite(got)) << d;
        // Denormals are spaced denorm_min apart, coarser than 15 digits at their small end.
        EXPECT_LE(std::fabs(got - d), std::max(1E-14 * std::fabs(d), limits::denorm_min()))
            << std::setprecision(17) << d << " came back as " << got;
        EXPECT_EQ(std::signbit(got), std::signbit(d) && d != 0) << d;  // zero comes back as 0
        back.push_back(got);
    }
    EXPECT_EQ(r.ReadInt64(), INT64_MAX);
    EXPECT_EQ(r.ReadInt64(), INT64_MIN);
    r.ReadEndArray();
    EXPECT_TRUE(r.Eof());

    // What was read writes the same text again: a file does not drift from save to save.
    std::string again;
    {
        XJSONWriter w(again);
        w.WriteBeginArray();
        for (const double d : back) w.WriteDouble(d);
        w.WriteInteger(INT64_MAX).WriteInteger(INT64_MIN);
        w.WriteEndArray();
    }
    EXPECT_EQ(again, json);
}

}  // namespace
