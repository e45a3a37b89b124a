/*
 * Tests the murmur2a hash two ways: the one-call form against fixed seed-0 values, and the
 * incremental Murmur2A, fed in pieces through update and read once with finish, against the same
 * values. Any split of the input, including empty pieces, must give the hash of the whole input.
 */
#include "platform/protobuf/murmur2a.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct HashCase {
    std::string input;
    uint32_t expected;
};

class Murmur2AReference : public testing::TestWithParam<HashCase> {};

TEST_P(Murmur2AReference, WholeInputAndByteByByteAgree) {
    const auto& c = GetParam();
    EXPECT_EQ(kq::pb::murmur2a(c.input), c.expected);
    kq::pb::Murmur2A pieces;
    // Feeding one byte per update means every 4-byte group has to be assembled across calls.
    for (char ch : c.input) pieces.update(std::string_view(&ch, 1));
    EXPECT_EQ(pieces.finish(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Seed0, Murmur2AReference,
                         testing::Values(HashCase{"", 0}, HashCase{"a", 0x0803888Bu},
                                         HashCase{"abc", 0x11589F67u},
                                         HashCase{"abcd", 0x5C193C47u},
                                         HashCase{std::string("\x05test"), 0x8067FE53u}));

TEST(Murmur2A, FrameSplitDoesNotChangeTheHash) {
    kq::pb::Murmur2A split;
    split.update("ab");
    split.update("");
    split.update("c");
    EXPECT_EQ(split.finish(), 0x11589F67u);

    // Splits across a 4-byte group boundary at every position of a longer input.
    const std::string text = "the quick brown fox jumps";
    // cut runs from 0 to the full size, so the runs also cover an empty first piece and an empty
    // last piece.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        kq::pb::Murmur2A h;
        h.update(std::string_view(text).substr(0, cut));
        h.update(std::string_view(text).substr(cut));
        EXPECT_EQ(h.finish(), kq::pb::murmur2a(text)) << "cut at " << cut;
    }
}

TEST(Murmur2A, SeedChangesTheHash) {
    EXPECT_NE(kq::pb::murmur2a("abc", 1), kq::pb::murmur2a("abc", 0));
}

}  // namespace
