/*
 * Sends the connected transport broker messages that are each broken in one way, and checks that
 * it drops them and goes on answering. Each case goes out either raw or with the fake broker's
 * check frame added. A -6 command tagged with a per-case sentinel follows it. The case then needs
 * a reply to that sentinel alone, and exactly one new report beginning with its diagnostic, or
 * none for a silent drop. A second test sends a frame over ZeroMQ's input limit and follows the
 * transport through its reconnect warning to a later record on the new connection.
 */
#include <algorithm>

#include "fakes/fake_log_broker_wire.h"
#include "tests/zorv/transport/transport_fixture.h"

namespace {

// One broken message: its frames, whether the check frame is added, and the report it must cause.
struct MalformedCase {
    const char* name;
    std::vector<std::string> frames;
    bool appendCheck;        // false: the frames go out exactly as given
    std::string diagnostic;  // expected report prefix; empty for a silent drop
};

const std::string kCmd5(1, '\x05');

TEST_F(ConnectedTransport, MalformedInputIsDroppedAndTheNextCommandAnswered) {
    const std::string alive = kq::fakes::brokerwire::commandRecord(-6, {});
    std::vector<std::string> badCheck{"", kCmd5, "bad", alive};
    // The check is computed over the four frames, then the XOR with 0x01 flips the lowest bit of
    // its first byte, so the check is wrong by exactly one bit; the case sends it raw so nothing
    // recomputes it.
    badCheck.push_back(kq::fakes::brokerwire::checkFrame(badCheck));
    badCheck.back()[0] = static_cast<char>(badCheck.back()[0] ^ 0x01);
    // 2 MiB of one repeated byte deflates to very little but inflates past the 1 MiB limit its
    // case names.
    const std::string tooLong(2 * 1024 * 1024, 'a');

    const std::vector<MalformedCase> cases{
        {"check with one bit wrong", badCheck, false, "Error! Recv error"},
        {"3-byte check", {"", kCmd5, "bad", alive, "abc"}, false, "Error! Recv error"},
        {"no frames but the check", {}, true, ""},
        {"delimiter only", {""}, true, ""},
        {"2-byte command frame",
         {"", "\x05\x05", "bad", alive},
         true,
         "Error! Recv exception [Command frame of 2 bytes"},
        {"empty command frame", {"", "", "bad", alive}, true, "Error! Recv exception ["},
        {"missing record frame", {"", kCmd5, "bad"}, true, "Error! Recv exception ["},
        {"record with wire type 3",
         {"", kCmd5, "bad", "\x0b"},
         true,
         "Error! Recv exception [Unsupported wire type in protocol buffer"},
        {"record with a truncated varint",
         {"", kCmd5, "bad", "\x08\xff"},
         true,
         "Error! Recv exception ["},
        {"text command that is not zlib",
         {"", kCmd5, "bad", kq::fakes::brokerwire::commandRecord(-4, "not zlib at all")},
         true,
         "Error! Recv exception [text command"},
        {"text command inflating past 1 MiB",
         {"", kCmd5, "bad",
          kq::fakes::brokerwire::commandRecord(-4, kq::fakes::brokerwire::zlibDeflate(tooLong))},
         true,
         "Error! Recv exception [text command"},
        {"memory usage with malformed handles",
         {"", kCmd5, "bad", kq::fakes::brokerwire::commandRecord(-2, "\x0a\x05\x01")},
         true,
         "Error! Recv exception ["},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // Cleared so that records() afterwards holds only what this case produced.
        broker.clear();
        // Reports from earlier cases are sliced off below, so each case is judged on its own
        // reports alone.
        const size_t reportsBefore = reports().size();
        if (c.appendCheck)
            broker.sendFrames(identity, c.frames);
        else
            broker.sendRaw(identity, c.frames);
        // The index makes each sentinel unique, so a late reply from an earlier case cannot
        // satisfy this one.
        const std::string sentinel = "sentinel-" + std::to_string(i);
        broker.sendCommand(identity, -6, {}, sentinel);
        ASSERT_TRUE(replyTo(sentinel, -6));
        EXPECT_EQ(broker.records().size(), 1u);  // only the sentinel's reply
        const auto all = reports();
        const std::vector<std::string> added(all.begin() + static_cast<long>(reportsBefore),
                                             all.end());
        if (c.diagnostic.empty()) {
            EXPECT_TRUE(added.empty());
        } else {
            ASSERT_EQ(added.size(), 1u);
            // rfind with position 0 returns 0 only when the report starts with the diagnostic.
            EXPECT_EQ(added[0].rfind(c.diagnostic, 0), 0u) << added[0];
        }
    }
    // After every case the transport is still connected over a single identity: no malformed
    // message made it reconnect.
    EXPECT_EQ(transport->state(), TZMQState::Connected);
    EXPECT_EQ(broker.identities().size(), 1u);
}

// ZeroMQ refuses a frame over the input limit before it allocates it, and gives up that
// connection; the transport opens a new one, says so in a warning, and goes on logging.
TEST_F(ConnectedTransport, OversizedFrameIsRefusedAndTheConnectionOpenedAgain) {
    const std::string oversized(5 * 1024 * 1024, 'x');
    broker.sendFrames(identity, {"", kCmd5, "viewer", oversized});
    auto notice = broker.waitFor(
        [](const kq::fakes::FakeLogRecord& r) { return r.logClass == "TxLogTransport"; }, 5s);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->level, 2);
    EXPECT_EQ(notice->service, "test");
    EXPECT_EQ(
        notice->messageText.rfind("Connection to the log broker dropped and opened again (1x)", 0),
        0u)
        << notice->messageText;
    // A different identity shows the broker now sees a new connection.
    EXPECT_NE(notice->identity, identity);

    zorvLog::SendText("later", TxLogLevel::Error, "", "tKQZ");
    auto later = broker.waitFor(
        [](const kq::fakes::FakeLogRecord& r) { return r.messageText == "later"; }, 3s);
    ASSERT_TRUE(later);
    // The record logged afterwards travels on the reopened connection.
    EXPECT_EQ(later->identity, notice->identity);
    EXPECT_EQ(transport->state(), TZMQState::Connected);
    const auto all = reports();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const std::string& r) {
        return r.rfind("Error! Connection to broker at", 0) == 0;
    }));
}

}  // namespace
