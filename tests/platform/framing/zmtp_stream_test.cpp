/*
 * Tests the ZMTP stream code. The opening must be a greeting followed by a DEALER's READY.
 * appendZmtpClientMessage must give the same bytes as appendZmtpMessage over clientMessage's
 * frames. ZmtpReader, given a broker's bytes whole, one byte at a time or in 7-byte pieces, must
 * report the same events to the Seen recorder and fail with the same reason. The reader must never
 * hold more than its message and command bounds allow.
 */
#include "platform/framing/zmtp_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/hex_bytes.h"

namespace {

using kq::fakes::toHex;
using kq::zmq::Frames;
using kq::zmq::ZmtpReader;

// What the reader reported, in order.
struct Seen : kq::zmq::ZmtpEvents {
    // One line per callback, in the order the reader made them.
    std::vector<std::string> events;
    void ready() override { events.push_back("ready"); }
    void ping(std::chrono::milliseconds ttl, std::string_view context) override {
        events.push_back("ping " + std::to_string(ttl.count()) + "ms " + std::string(context));
    }
    // Each frame is bracketed, so the frames "" and "hi" give "message [] [hi]".
    void message(Frames frames) override {
        std::string text = "message";
        for (const auto& f : frames) text += " [" + f + "]";
        events.push_back(text);
    }
    void tooManyFrames(std::size_t frames) override {
        events.push_back("too many " + std::to_string(frames));
    }
};

// A peer's greeting (version 3.1, NULL) and READY, as libzmq's ROUTER sends them (another
// socket type when given).
std::string peerOpening(const std::string& socketType = "ROUTER") {
    // The same greeting layout as the peer fake's, written out again here.
    std::string greeting(64, '\0');
    greeting[0] = static_cast<char>(0xFF);
    greeting[8] = 1;
    greeting[9] = 0x7F;
    greeting[10] = 3;
    greeting[11] = 1;
    greeting.replace(12, 4, "NULL");
    // An explicit length of 21 keeps the embedded NULs: 6 bytes for the name, 12 for the property
    // name and 3 zero bytes of the value length. "ROUTER" makes the command 28 bytes.
    const std::string ready = std::string("\x05READY\x0bSocket-Type\0\0\0", 21) +
                              static_cast<char>(socketType.size()) + socketType;
    // A short command frame of 0x04, a one-byte size and the body: 30 bytes for ROUTER, 94 with
    // the greeting.
    return greeting + '\x04' + static_cast<char>(ready.size()) + ready;
}

// The first frame of a two-frame message is written with a flag byte, a one-byte size and its
// body, so body must be under 256 bytes.
std::string frame(const std::string& body, bool more) {
    std::string out;
    kq::zmq::appendZmtpMessage(out, std::vector<std::string>{body, "x"});
    // appendZmtpMessage marks all but the last; keep the first frame only.
    out.resize(2 + body.size());
    // Clearing the flags makes this the message's last frame.
    if (!more) out[0] = 0;
    return out;
}

// The READY body is 41 bytes, 0x29: 6 for the name, 22 for Socket-Type with DEALER, and 13 for
// Identity with an empty value.
TEST(ZmtpStream, OpeningIsAGreetingAndAReadyOfADealer) {
    const std::string opening = kq::zmq::zmtpOpening();
    ASSERT_GE(opening.size(), 64u);
    EXPECT_EQ(toHex(opening.substr(0, 12)), "FF 00 00 00 00 00 00 00 01 7F 03 01");
    EXPECT_EQ(opening.substr(12, 4), "NULL");
    EXPECT_EQ(opening.substr(64), std::string("\x04\x29\x05READY\x0bSocket-Type\0\0\0\x06"
                                              "DEALER\x08Identity\0\0\0\0",
                                              43));
}

TEST(ZmtpStream, ClientMessageFramesAsTheFramesWould) {
    std::string direct, framed;
    // 300 is over 255, so the payload frame needs a long size.
    const std::string payload(300, 'p');  // long enough for an 8-byte size
    kq::zmq::appendZmtpClientMessage(direct, "test", payload);
    kq::zmq::appendZmtpMessage(framed, kq::zmq::clientMessage("test", payload));
    EXPECT_EQ(direct, framed);
    // The frames "" and "\x05" and the start of "test", each with flag 01 (more) and a one-byte
    // size.
    EXPECT_EQ(toHex(direct.substr(0, 9)), "01 00 01 01 05 01 04 74 65");
    // At byte 11 the payload frame has flags 03 (more and long) and the 8-byte size 0x12C, which
    // is 300.
    EXPECT_EQ(toHex(direct.substr(11, 9)), "03 00 00 00 00 00 00 01 2C");
}

// The broker's bytes, however they are split, give the same events; what breaks a rule ends
// the connection with the reason, and an over-size frame does so before its body came.
TEST(ZmtpStream, ReaderFindsCommandsAndMessagesWithinItsBounds) {
    // failure is matched as a prefix of the reader's reason.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> events;
        std::string failure;  // prefix; empty when the bytes are fine
    };
    const std::string ok = peerOpening();
    // An explicit length of 11 keeps the zero bytes: flag, size 9, name length 4, PING, a TTL of 0
    // and the context "ab".
    const std::string ping = std::string(
        "\x04\x09\x04PING\x00\x00"
        "ab",
        11);
    // A TTL of 0x001E is 30 tenths of a second, which is reported as 3000 ms.
    const std::string pingWithTtl = std::string(
        "\x04\x09\x04PING\x00\x1e"
        "cd",
        11);
    // Flags 03 with an 8-byte size of 32. The header alone exceeds the 16-byte bound, so the
    // reader must fail before any body arrives.
    std::string oversize = ok + '\x03';
    for (int i = 0; i < 7; ++i) oversize += '\0';
    oversize += '\x20';  // 32 bytes: over the case's limit of 16, no body follows
    // Five frames against a bound of four. This is reported as "too many 5", and the next message
    // must still arrive, so the reader skips the message rather than failing.
    std::string tooMany = ok;
    for (int i = 0; i < 4; ++i) tooMany += frame("f", true);
    tooMany += frame("end", false);
    // The malformed READY declares 15 bytes, which holds its name and the property name "Name" but
    // not the 9 bytes of value it claims. The ERROR body of 11 bytes carries the reason "nope".
    // Flag 0x40 is a reserved bit.
    const std::vector<Case> cases{
        {"ready, ping and a message",
         ok + ping + frame("", true) + frame("hi", false),
         {"ready", "ping 0ms ab", "message [] [hi]"},
         ""},
        {"a ping's time to live, in tenths of a second",
         ok + pingWithTtl,
         {"ready", "ping 3000ms cd"},
         ""},
        {"a DEALER's READY", peerOpening("DEALER"), {"ready"}, ""},
        {"a READY of a socket type a DEALER does not talk to",
         peerOpening("PUB"),
         {},
         "the broker's socket type is PUB, not ROUTER or DEALER"},
        {"a READY whose property runs past its end",
         ok.substr(0, 64) + std::string("\x04\x0f\x05READY\x04Name\0\0\0\x09", 17),
         {},
         "broken framing: a malformed READY"},
        {"more frames than kept",
         tooMany + frame("next", false),
         {"ready", "too many 5", "message [next]"},
         ""},
        {"a frame past the message bound", oversize, {"ready"}, "a message over 16 bytes"},
        {"not a greeting", std::string(64, 'G'), {}, "broken framing: not a ZMTP 3 greeting"},
        {"a message before READY",
         ok.substr(0, 64) + frame("x", false),
         {},
         "broken framing: a message before READY"},
        {"the broker's ERROR",
         ok + std::string("\x04\x0b\x05"
                          "ERROR\x04nope",
                          13),
         {"ready"},
         "the broker's ERROR: nope"},
        {"reserved flags", ok + "\x40\x00", {"ready"}, "broken framing: reserved frame flags"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same bytes are fed whole, byte by byte and in 7-byte pieces, and every way must give
        // the same result.
        for (const std::size_t piece : {c.bytes.size(), std::size_t{1}, std::size_t{7}}) {
            ZmtpReader reader({.maxMessageBytes = 16, .maxFrames = 4, .maxCommandBytes = 64});
            Seen seen;
            std::string failure;
            // Feeding stops at the first non-empty failure, as it would when the connection ends.
            for (std::size_t at = 0; at < c.bytes.size() && failure.empty(); at += piece)
                failure = reader.feed(std::string_view(c.bytes).substr(at, piece), seen);
            EXPECT_EQ(seen.events, c.events) << piece;
            EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << failure;
            // Together with the prefix check, fine bytes must give no failure at all.
            EXPECT_EQ(failure.empty(), c.failure.empty()) << failure;
            // 80 is maxMessageBytes plus maxCommandBytes.
            EXPECT_LE(reader.held(), 16u + 64u);
        }
    }
}

}  // namespace
