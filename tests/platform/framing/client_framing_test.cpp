/*
 * Tests the client framing. clientMessage and setClientMessage must build the same five frames,
 * and checkOf must hash the bytes of the frames with no regard to where one frame ends.
 * parseReceived must follow a table of receive rules: the last frame is a check, at least two
 * frames come before it, and the command frame is exactly one byte.
 */
#include "platform/framing/client_framing.h"

#include <gtest/gtest.h>

#include "fakes/hex_bytes.h"

namespace {

using kq::fakes::fromHex;
using kq::fakes::toHex;
using kq::zmq::Frames;
using kq::zmq::ReceiveStatus;

// Passed through fromHex as the payload and compared with toHex output, so it must keep toHex's
// form: upper-case pairs with single spaces.
constexpr char kWorkedRecord[] =
    "0A 03 61 62 63 10 02 1D 34 12 00 00 25 00 00 00 00 2A 03 6B 71 7A 31 00 00 00 00 90 1D E6 "
    "40 38 00 4A 04 74 4B 51 5A 51 00 00 00 00 10 64 E8 40";

// The frames are an empty delimiter, the command byte 0x05, the service name, the payload
// unchanged, and a four-byte check whose value is pinned here.
TEST(ClientFraming, ClientMessageFramesAndReferenceCheck) {
    const auto frames = kq::zmq::clientMessage("test", fromHex(kWorkedRecord));
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0], "");
    EXPECT_EQ(frames[1], "\x05");
    EXPECT_EQ(frames[2], "test");
    EXPECT_EQ(toHex(frames[3]), kWorkedRecord);
    EXPECT_EQ(toHex(frames[4]), "0A 7C 7B 10");
}

// reused starts with six frames of other sizes. setClientMessage must trim it to five and
// overwrite each, leaving nothing of the old contents.
TEST(ClientFraming, FramesBuiltIntoAnEarlierMessageEqualFreshOnes) {
    Frames reused = {"x",           "yy",   "a longer service name than any short one",
                     "old payload", "abcd", "a sixth frame"};
    kq::zmq::setClientMessage(reused, "test", fromHex(kWorkedRecord));
    EXPECT_EQ(reused, kq::zmq::clientMessage("test", fromHex(kWorkedRecord)));
    EXPECT_EQ(toHex(reused[kq::zmq::kClientPayloadFrame]), kWorkedRecord);
}

// Splitting "abc" as "ab" and "c" gives the same check, so only the concatenated bytes count.
TEST(ClientFraming, CheckIgnoresFrameBoundaries) {
    EXPECT_EQ(kq::zmq::checkOf(Frames{"ab", "c"}), kq::zmq::checkOf(Frames{"abc"}));
    EXPECT_EQ(toHex(kq::zmq::checkOf(Frames{"", "\x05", "test"})), "53 FE 67 80");
}

// A message as the broker would send it to a DEALER, with a correct check appended.
Frames withCheck(Frames frames) {
    // The check is computed over the frames before it and appended last, as the receive rules
    // expect.
    frames.push_back(kq::zmq::checkOf(frames));
    return frames;
}

// diagnostic is a prefix of the expected text. command and body are compared only when status is
// Ok.
struct ReceiveCase {
    const char* name;
    Frames frames;
    ReceiveStatus status;
    uint8_t command;
    Frames body;
    const char* diagnostic;
};

class ClientFramingReceive : public testing::TestWithParam<ReceiveCase> {};

TEST_P(ClientFramingReceive, AppliesTheReceiveRules) {
    const auto& c = GetParam();
    const auto msg = kq::zmq::parseReceived(c.frames);
    EXPECT_EQ(msg.status, c.status);
    // rfind at position 0 returns 0 only when msg.diagnostic starts with c.diagnostic. An empty
    // prefix always passes.
    EXPECT_EQ(msg.diagnostic.rfind(c.diagnostic, 0), 0u) << msg.diagnostic;
    if (c.status == ReceiveStatus::Ok) {
        EXPECT_EQ(msg.command, c.command);
        EXPECT_EQ(msg.body, c.body);
    }
}

// Two arbitrary bytes that the body must carry through unchanged.
const std::string kCmd = fromHex("08 0B");

// The rows show that the first frame's content is ignored and the body is the frames between the
// command and the check. A wrong check, a three-byte check or no frames at all is BadCheck. Fewer
// than two frames before the check is TooFewFrames. A command frame of two bytes or none is
// BadCommandFrame.
INSTANTIATE_TEST_SUITE_P(
    Table, ClientFramingReceive,
    testing::Values(
        ReceiveCase{"command",
                    withCheck({"", "\x05", "viewer", kCmd}),
                    ReceiveStatus::Ok,
                    5,
                    {"viewer", kCmd},
                    ""},
        ReceiveCase{"ready", withCheck({"", "\x01", "id-1"}), ReceiveStatus::Ok, 1, {"id-1"}, ""},
        ReceiveCase{"disconnect", withCheck({"", "\x03"}), ReceiveStatus::Ok, 3, {}, ""},
        ReceiveCase{
            "delimiter content ignored", withCheck({"junk", "\x02"}), ReceiveStatus::Ok, 2, {}, ""},
        ReceiveCase{"bad check",
                    {"", "\x03", "\x00\x00\x00\x01"},
                    ReceiveStatus::BadCheck,
                    0,
                    {},
                    "Error! Recv error"},
        ReceiveCase{"three byte check",
                    {"", "\x03", kq::zmq::checkOf(Frames{"", "\x03"}).substr(0, 3)},
                    ReceiveStatus::BadCheck,
                    0,
                    {},
                    "Error! Recv error"},
        ReceiveCase{"no frames", {}, ReceiveStatus::BadCheck, 0, {}, "Error! Recv error"},
        ReceiveCase{"only a check", withCheck({}), ReceiveStatus::TooFewFrames, 0, {}, ""},
        ReceiveCase{"one frame", withCheck({""}), ReceiveStatus::TooFewFrames, 0, {}, ""},
        ReceiveCase{"two byte command",
                    withCheck({"", "\x05\x05", "viewer", kCmd}),
                    ReceiveStatus::BadCommandFrame,
                    0,
                    {},
                    "Error! Recv exception ["},
        ReceiveCase{"empty command",
                    withCheck({"", ""}),
                    ReceiveStatus::BadCommandFrame,
                    0,
                    {},
                    "Error! Recv exception ["}),
    [](const auto& info) {
        // Test names allow only letters, digits and underscores, so "bad check" becomes
        // "bad_check".
        std::string n = info.param.name;
        for (auto& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

}  // namespace
