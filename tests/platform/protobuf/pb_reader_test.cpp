/*
 * Tests the protocol buffer Reader: next advances to each field, field gives its number, and a
 * typed getter, skip or packedUInt64 consumes its value. Good inputs are decoded through readPair
 * and compared to expected values, and bad inputs must throw DecodeError with an exact message. A
 * round trip through Writer checks every field type, and packedUInt64 is shown to accept both
 * packed and one-per-field varints.
 */
#include "platform/protobuf/pb_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/protobuf/pb_writer.h"

namespace {

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// Reads a two-field record (1: Integer, 2: string) the way the log records do.
struct Pair {
    int32_t number = 0;
    std::string text;
};

// Each getter call consumes the current field's value, and a repeated field overwrites the earlier
// value; any other field number goes to skip.
Pair readPair(std::string_view data) {
    Pair p;
    kq::pb::Reader r(data);
    while (r.next()) {
        switch (r.field()) {
            case 1:
                p.number = r.int32();
                break;
            case 2:
                p.text = r.lengthDelimited();
                break;
            default:
                r.skip();
        }
    }
    return p;
}

struct GoodCase {
    const char* name;
    std::string input;
    int32_t number;
    std::string text;
};

class PbReaderAccepts : public testing::TestWithParam<GoodCase> {};

TEST_P(PbReaderAccepts, Decodes) {
    const auto& c = GetParam();
    const auto p = readPair(c.input);
    EXPECT_EQ(p.number, c.number);
    EXPECT_EQ(p.text, c.text);
}

// Keys are field number times 8 plus wire type: 0x08 is field 1 varint, 0x12 is field 2
// length-delimited, and 0x19, 0x22 and 0x2D are unknown fields 3, 4 and 5 with wire types 1, 2 and
// 5. int32 is zigzag: 0x0B is 11, giving -6, and FE FF FF FF 0F is 4294967294, giving the int32
// maximum.
INSTANTIATE_TEST_SUITE_P(
    Table, PbReaderAccepts,
    testing::Values(
        GoodCase{"empty", "", 0, ""},
        GoodCase{"both fields", bytes({0x08, 0x0B, 0x12, 0x02, 'o', 'k'}), -6, "ok"},
        GoodCase{"unknown varint", bytes({0x18, 0xAC, 0x02, 0x08, 0x02}), 1, ""},
        GoodCase{"unknown fixed64", bytes({0x19, 1, 2, 3, 4, 5, 6, 7, 8, 0x08, 0x04}), 2, ""},
        GoodCase{"unknown bytes", bytes({0x22, 0x03, 'x', 'y', 'z', 0x12, 0x01, 'a'}), 0, "a"},
        GoodCase{"unknown fixed32", bytes({0x2D, 1, 2, 3, 4, 0x08, 0x01}), -1, ""},
        GoodCase{"later value wins", bytes({0x08, 0x02, 0x08, 0x04}), 2, ""},
        GoodCase{"zigzag max", bytes({0x08, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F}),
                 std::numeric_limits<int32_t>::max(), ""},
        GoodCase{"zigzag min", bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}),
                 std::numeric_limits<int32_t>::min(), ""}),
    [](const auto& info) {
        // Parameterised test names may hold only letters, digits and underscores, so every other
        // character becomes an underscore.
        std::string n = info.param.name;
        for (auto& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

struct BadCase {
    const char* name;
    std::string input;
    const char* message;
};

class PbReaderRejects : public testing::TestWithParam<BadCase> {};

TEST_P(PbReaderRejects, ThrowsDecodeError) {
    const auto& c = GetParam();
    try {
        readPair(c.input);
        FAIL() << "no error";
    } catch (const kq::pb::DecodeError& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
}

// 0x1B, 0x1C, 0x1E and 0x1F are field 3 with wire types 3, 4, 6 and 7, and 0x0A is field 1 as
// length-delimited, though readPair reads field 1 as a varint. The eleven-byte varint still has
// its continuation bit set on byte ten. The huge length, nine varint bytes giving 2^63 - 1, is
// reported as past the end too.
INSTANTIATE_TEST_SUITE_P(
    Table, PbReaderRejects,
    testing::Values(
        BadCase{"wire type 3", bytes({0x1B}), "Unsupported wire type in protocol buffer"},
        BadCase{"wire type 4", bytes({0x08, 0x02, 0x1C}),
                "Unsupported wire type in protocol buffer"},
        BadCase{"wire type 6", bytes({0x1E, 0x00}), "Unsupported wire type in protocol buffer"},
        BadCase{"wire type 7", bytes({0x1F, 0x00}), "Unsupported wire type in protocol buffer"},
        BadCase{"truncated value varint", bytes({0x08, 0x80}),
                "Truncated varint in protocol buffer"},
        BadCase{"truncated key varint", bytes({0x80}), "Truncated varint in protocol buffer"},
        BadCase{"eleven byte varint",
                bytes({0x08, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}),
                "Malformed varint in protocol buffer"},
        BadCase{"length past the end", bytes({0x12, 0x05, 'a', 'b'}),
                "Length past the end of protocol buffer"},
        BadCase{"huge length", bytes({0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
                "Length past the end of protocol buffer"},
        BadCase{"unknown bytes past the end", bytes({0x22, 0x04, 'x'}),
                "Length past the end of protocol buffer"},
        BadCase{"unknown fixed32 truncated", bytes({0x2D, 1, 2}),
                "Length past the end of protocol buffer"},
        BadCase{"unknown fixed64 truncated", bytes({0x19, 1, 2, 3, 4, 5, 6, 7}),
                "Length past the end of protocol buffer"},
        BadCase{"field number 0", bytes({0x00, 0x00}), "Invalid field number in protocol buffer"},
        BadCase{"known field, wrong wire type", bytes({0x0A, 0x00}),
                "Wrong wire type for field 1 in protocol buffer"}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (auto& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// Fields are read back in the order written, each with the getter that matches its writer call;
// the int64 minimum and the uint64 maximum both need full ten-byte varints.
TEST(PbReader, RoundTripsEveryFieldType) {
    kq::pb::Writer w;
    w.int64(1, std::numeric_limits<int64_t>::min());
    w.uint64(2, std::numeric_limits<uint64_t>::max());
    w.fixed32(3, 0xDEADBEEF);
    w.float64(4, -1.25);
    w.enumeration(5, 2);
    const std::vector<uint64_t> handles{0, 1, 300, std::numeric_limits<uint64_t>::max()};
    w.packedUInt64(6, handles);

    kq::pb::Reader r(w.data());
    std::vector<uint64_t> read;
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.int64(), std::numeric_limits<int64_t>::min());
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.uint64(), std::numeric_limits<uint64_t>::max());
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.fixed32(), 0xDEADBEEFu);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.float64(), -1.25);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.enumeration(), 2u);
    ASSERT_TRUE(r.next());
    r.packedUInt64(read);
    EXPECT_EQ(read, handles);
    EXPECT_FALSE(r.next());
}

TEST(PbReader, PackedArrayWithTruncatedElementFails) {
    // Field 1 holds two payload bytes; 0xAC has its continuation bit set but the payload ends
    // there, so the second element is truncated.
    const auto input = bytes({0x0A, 0x02, 0x01, 0xAC});
    kq::pb::Reader r(input);
    ASSERT_TRUE(r.next());
    std::vector<uint64_t> out;
    EXPECT_THROW(r.packedUInt64(out), kq::pb::DecodeError);
}

TEST(PbReader, UnpackedElementsAreAccepted) {
    // Two field-1 varints, 1 and AC 02 = 300, are each appended by packedUInt64, so a reader loop
    // collects unpacked elements too.
    const auto input = bytes({0x08, 0x01, 0x08, 0xAC, 0x02});
    kq::pb::Reader r(input);
    std::vector<uint64_t> out;
    while (r.next()) r.packedUInt64(out);
    EXPECT_EQ(out, (std::vector<uint64_t>{1, 300}));
}

}  // namespace
