// What the transport costs in memory, read from the process's own resident size: whatever the
// broker sends, and however large the records are while no broker takes them.
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <memory>

#include "fakes/zmtp_peer.h"
#include "tests/zorv/transport/transport_fixture.h"
#include "zorv/transport/tx_log_transport.h"

// Under AddressSanitizer freed memory is held back for a while; here it must be reused at once,
// or the resident size would show what the program freed.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

namespace {

using kq::fakes::FakeLogRecord;
using kq::log::LogRecord;

constexpr size_t kMiB = 1024 * 1024;

// The resident set of this process, in bytes (/proc/self/statm).
size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t total = 0, resident = 0;
    statm >> total >> resident;
    return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// One message of 120 frames of 4 MiB: libzmq's own DEALER would hold all 480 MiB before anyone
// saw the message. The transport refuses it at its first frame, opens the connection again and
// says so; the process grows by no more than a few MiB meanwhile.
TEST_F(ConnectedTransport, AFloodingBrokerMessageCostsAFewMegabytesAtMost) {
    auto frame = std::make_shared<const std::string>(4 * kMiB, 'x');
    const size_t before = residentBytes();
    broker.sendRepeatedFrame(identity, {"", "\x05", "viewer"}, frame, 120);
    const auto notice =
        broker.waitFor([](const FakeLogRecord& r) { return r.logClass == "TxLogTransport"; }, 20s);
    std::this_thread::sleep_for(200ms);  // whatever ZeroMQ still reads lands now
    const size_t after = residentBytes();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->messageText.rfind(
                  "Connection to the log broker dropped and opened again (1x): a message over "
                  "1048576 bytes",
                  0),
              0u)
        << notice->messageText;
    EXPECT_LT(after, before + 8 * kMiB) << "grew by " << (after - before) / kMiB << " MiB";

    zorvLog::SendText("later", TxLogLevel::Error, "", "tKQZ");
    EXPECT_TRUE(
        broker.waitFor([](const FakeLogRecord& r) { return r.messageText == "later"; }, 5s));
}

// A peer that sends PINGs without end and never reads: the transport owes it one PONG at a
// time, the newest, however many PINGs came. While 32 MiB of PINGs (some 2.4 million) come in,
// the process grows by a few MiB at most.
TEST(TransportMemory, APingFloodFromAPeerThatNeverReadsCostsAFewMegabytesAtMost) {
    namespace bytes = kq::fakes::zmtpbytes;
    kq::fakes::ZmtpPeer peer(bytes::greeting() + bytes::ready("ROUTER"),
                             kq::fakes::ZmtpPeer::After::FloodPings);
    TxLogTransport transport;
    transport.Connect(peer.endpoint(), "test");
    ASSERT_TRUE(peer.waitForAccepted(1, 5s));
    // The socket buffers on both sides fill first.
    ASSERT_TRUE(waitUntil([&] { return peer.sentBytes() > 8 * kMiB; }, 60s, 10ms));
    const size_t before = residentBytes();
    const size_t flooded = peer.sentBytes();
    ASSERT_TRUE(waitUntil([&] { return peer.sentBytes() > flooded + 32 * kMiB; }, 120s, 10ms));
    const size_t after = residentBytes();
    EXPECT_LT(after, before + 8 * kMiB) << "grew by " << (after - before) / kMiB << " MiB";
    EXPECT_EQ(peer.accepted(), 1u) << "a flood of PINGs is no reason to drop the connection";
    EXPECT_EQ(transport.state(), TZMQState::Connected);
}

// With the broker away, 10 KB records fill the queue up to its byte bound and no further: the
// oldest go, the process levels off, and once a broker comes a warning states how many went.
TEST(TransportMemory, LargeRecordsWithTheBrokerDownLevelOffAtTheByteBound) {
    const uint16_t port = freePort();
    const std::string endpoint = "tcp://127.0.0.1:" + std::to_string(port);
    TxLogTransport transport;
    transport.Connect(endpoint, "test");
    LogRecord record;
    record.service = "test";
    record.level = 3;
    const std::string filler(10 * 1000, 'r');
    constexpr int kCount = 20000;  // 200 MB offered
    const size_t bound = TxLogTransport::Options{}.maxQueuedBytes;
    const size_t before = residentBytes();
    size_t peak = before;
    for (int n = 0; n < kCount; ++n) {
        record.text = std::to_string(n) + " " + filler;
        transport.Send(record);
        if (n % 500 == 0) peak = std::max(peak, residentBytes());
    }
    peak = std::max(peak, residentBytes());
    EXPECT_LE(transport.queuedBytes(), bound);
    EXPECT_GT(transport.droppedCount(), 0u);
    EXPECT_LT(peak, before + bound + 16 * kMiB) << "grew by " << (peak - before) / kMiB << " MiB";

    kq::fakes::FakeLogBroker broker(port);
    const std::string last = std::to_string(kCount - 1) + " ";
    ASSERT_TRUE(broker.waitFor(
        [&](const FakeLogRecord& r) { return r.messageText.rfind(last, 0) == 0; }, 60s));
    uint64_t announced = 0;
    size_t arrived = 0;
    for (const auto& r : broker.records()) {
        if (r.logClass == "TxLogTransport") {
            uint64_t gap = 0;
            std::from_chars(r.messageText.data(), r.messageText.data() + r.messageText.size(), gap);
            announced += gap;
        } else {
            ++arrived;
        }
    }
    EXPECT_EQ(announced, transport.droppedCount());
    EXPECT_EQ(arrived + announced, static_cast<size_t>(kCount));
}

}  // namespace
