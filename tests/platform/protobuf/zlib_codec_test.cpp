/*
 * Tests zlibCompress and zlibInflate: the output carries the zlib header, round trips restore the
 * input, malformed or truncated streams yield no value, and the inflate cap limits the output
 * size.
 */
#include "platform/protobuf/zlib_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ZlibCodec, RoundTripAndZlibHeader) {
    for (const std::string& text :
         {std::string(), std::string("All Good"), std::string(100000, 'x') + "tail"}) {
        const auto packed = kq::pb::zlibCompress(text);
        ASSERT_GE(packed.size(), 2u);
        EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x78);  // zlib, not raw deflate
        const auto back = kq::pb::zlibInflate(packed, 1 << 20);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, text);
    }
}

TEST(ZlibCodec, RejectsBadStreams) {
    const auto good = kq::pb::zlibCompress("quit");
    auto corrupt = good;
    // Flipping bits in the last byte changes the Adler-32 trailer, so only the checksum is wrong.
    corrupt.back() = static_cast<char>(corrupt.back() ^ 0x5A);
    struct Case {
        const char* name;
        std::string input;
    };
    for (const auto& c : {Case{"empty", ""}, Case{"plain text", "quit"},
                          Case{"truncated", good.substr(0, good.size() - 2)},
                          Case{"trailing bytes", good + "x"}, Case{"corrupt checksum", corrupt}}) {
        EXPECT_FALSE(kq::pb::zlibInflate(c.input, 1 << 20).has_value()) << c.name;
    }
}

TEST(ZlibCodec, InflateCapBoundsTheOutput) {
    const std::string big(70000, 'a');
    const auto packed = kq::pb::zlibCompress(big);
    // The cap is inclusive: a cap one byte below the 70000-byte output fails, and a cap equal to
    // it succeeds.
    EXPECT_FALSE(kq::pb::zlibInflate(packed, big.size() - 1).has_value());
    EXPECT_TRUE(kq::pb::zlibInflate(packed, big.size()).has_value());
}

}  // namespace
