/*
 * Checks the exact bytes Writer produces for each field type, compared as hex text: zigzag signed
 * integers, which zero and empty values are still written, little-endian fixed-width values,
 * packed arrays and multi-byte keys.
 */
#include "platform/protobuf/pb_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fakes/hex_bytes.h"

namespace {

using kq::fakes::toHex;

TEST(PbWriter, ZigzagIntegers) {
    struct Case {
        int32_t value;
        const char* bytes;
    };
    // Zigzag maps n to 2n for n >= 0 and to -2n-1 for n < 0: -6 becomes 11 (0x0B), and the int32
    // minimum becomes 4294967295.
    for (const auto& c :
         std::vector<Case>{{0, "08 00"},
                           {-1, "08 01"},
                           {1, "08 02"},
                           {2, "08 04"},
                           {-6, "08 0B"},
                           {-4, "08 07"},
                           {std::numeric_limits<int32_t>::max(), "08 FE FF FF FF 0F"},
                           {std::numeric_limits<int32_t>::min(), "08 FF FF FF FF 0F"}}) {
        kq::pb::Writer w;
        w.int32(1, c.value);
        EXPECT_EQ(toHex(w.data()), c.bytes) << c.value;
    }
}

TEST(PbWriter, Zigzag64Extremes) {
    kq::pb::Writer w;
    w.int64(2, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(toHex(w.data()), "10 FF FF FF FF FF FF FF FF FF 01");
}

TEST(PbWriter, ScalarsAndStringsAlwaysWrittenEmptyBytesLeftOut) {
    kq::pb::Writer w;
    w.string(1, "");
    w.int32(2, 0);
    w.fixed32(3, 0);
    w.float64(4, 0.0);
    w.bytes(5, "");
    w.uint64(6, 0);
    w.enumeration(7, 0);
    w.packedUInt64(8, {});
    w.message(9, "");
    // Empty bytes (field 5, key 2A) and the empty packed array (field 8, key 42) are absent, while
    // the empty string and the empty message still get a zero length.
    EXPECT_EQ(toHex(w.data()),
              "0A 00 10 00 1D 00 00 00 00 21 00 00 00 00 00 00 00 00 30 00 38 00 4A 00");
}

TEST(PbWriter, FixedAndDoubleAreLittleEndian) {
    kq::pb::Writer w;
    w.fixed32(3, 0x1234);
    // 45292.5 is the double 0x40E61D9000000000, written low byte first.
    w.float64(6, 45292.5);
    EXPECT_EQ(toHex(w.data()), "1D 34 12 00 00 31 00 00 00 00 90 1D E6 40");
}

TEST(PbWriter, PackedUInt64) {
    kq::pb::Writer w;
    const std::vector<uint64_t> handles{1, 300};
    w.packedUInt64(1, handles);
    EXPECT_EQ(toHex(w.data()), "0A 03 01 AC 02");
}

TEST(PbWriter, LargeFieldNumberKeyIsVarint) {
    kq::pb::Writer w;
    // Field 16 with wire type 0 gives key 128, which needs two varint bytes, 80 01; 150 encodes as
    // 96 01.
    w.uint64(16, 150);
    EXPECT_EQ(toHex(w.data()), "80 01 96 01");
}

}  // namespace
