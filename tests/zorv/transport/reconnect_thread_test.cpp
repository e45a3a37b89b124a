// Connections that end at any moment, and peers that stop forwarding: the transport always
// goes on to a new connection.
#include <dirent.h>

#include <fstream>
#include <regex>
#include <set>

#include "fakes/tcp_relay.h"
#include "fakes/zmtp_peer.h"
#include "tests/zorv/transport/machine_load.h"
#include "tests/zorv/transport/transport_fixture.h"
#include "zorv/transport/tx_log_transport.h"

namespace {

using kq::fakes::FakeLogBroker;
using kq::fakes::FakeLogRecord;
using kq::fakes::TcpRelay;
using kq::fakes::ZmtpPeer;
namespace zmtpbytes = kq::fakes::zmtpbytes;

// A broker restarting behind a load balancer: every connection is reset at accept for a while,
// then relayed. Whenever the resets stop, the record logged during them arrives, run after run,
// on a loaded machine.
TEST(TransportReconnect, ResetsAtAcceptAlwaysLeadToTheNextAttempt) {
    MachineLoad load;
    constexpr int kRuns = 12;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        FakeLogBroker broker;
        TcpRelay relay(broker.port());
        relay.setResetAtAccept(true);
        TxLogTransport transport;
        transport.Connect(relay.endpoint(), "test");
        transport.Send(textRecord("during the resets"));
        ASSERT_TRUE(
            waitUntil([&] { return relay.accepted() >= 2 + static_cast<size_t>(run % 4); }, 10s))
            << "no new attempt after " << relay.accepted() << " resets";
        relay.setResetAtAccept(false);
        EXPECT_TRUE(broker.waitFor(
            [](const FakeLogRecord& r) { return r.messageText == "during the resets"; }, 10s))
            << relay.accepted() << " accepted, " << relay.relayed() << " relayed";
        transport.stop(0ms);
    }
}

// A peer that ends the connection at once, mid-greeting or right after its READY: each time
// the transport connects again.
TEST(TransportReconnect, AConnectionEndedAtAnyMomentOfTheHandshakeLeadsToTheNextAttempt) {
    struct Case {
        const char* name;
        std::string opening;
    };
    const std::vector<Case> cases{
        {"at accept", ""},
        {"mid-greeting", zmtpbytes::greeting().substr(0, 11)},
        {"after READY", zmtpbytes::greeting() + zmtpbytes::ready("ROUTER")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZmtpPeer peer(c.opening, ZmtpPeer::After::Close);
        TxLogTransport transport;
        transport.Connect(peer.endpoint(), "test");
        transport.Send(textRecord("waits"));
        EXPECT_TRUE(peer.waitForAccepted(4, 10s)) << peer.accepted() << " connections";
        transport.stop(0ms);
    }
}

// Behind a link that stops forwarding (a NAT that forgot the connection, a paused host), the
// broker's PINGs stop coming: past their time to live the transport opens a new connection, and
// every record logged after the freeze arrives there or is counted in the warning as possibly
// lost.
TEST(TransportReconnect, SilencePastThePingsTimeToLiveOpensANewConnection) {
    FakeLogBroker broker(0, {.intervalMs = 100, .ttlMs = 1000, .timeoutMs = 1000});
    TcpRelay relay(broker.port());
    TxLogTransport transport;
    transport.Connect(relay.endpoint(), "test");
    transport.Send(textRecord("before"));
    const auto before =
        broker.waitFor([](const FakeLogRecord& r) { return r.messageText == "before"; }, 5s);
    ASSERT_TRUE(before);
    std::this_thread::sleep_for(500ms);  // PINGs came, and were answered: the broker keeps it
    ASSERT_EQ(broker.identities().size(), 1u);

    relay.freezeOpen();
    const auto frozenAt = std::chrono::steady_clock::now();
    constexpr int kAfter = 50;
    for (int i = 0; i < kAfter; ++i) transport.Send(textRecord("after " + std::to_string(i)));
    const auto notice =
        broker.waitFor([](const FakeLogRecord& r) { return r.logClass == "TxLogTransport"; }, 10s);
    ASSERT_TRUE(notice);
    EXPECT_LT(std::chrono::steady_clock::now() - frozenAt, 5s) << "the time to live is 1 s";
    EXPECT_NE(notice->identity, before->identity);
    const std::regex counted(
        "Connection to the log broker dropped and opened again \\(1x\\): nothing from the broker "
        "within the time to live of its PING, 1000 ms; ([0-9]+) records? sent since 1000 ms "
        "before it was last heard may be lost");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(notice->messageText, match, counted)) << notice->messageText;
    const int mayBeLost = std::stoi(match[1]);

    transport.Send(textRecord("sentinel"));
    ASSERT_TRUE(
        broker.waitFor([](const FakeLogRecord& r) { return r.messageText == "sentinel"; }, 5s));
    std::set<std::string> arrived;
    for (const auto& r : broker.records())
        if (r.messageText.rfind("after ", 0) == 0) arrived.insert(r.messageText);
    EXPECT_GE(static_cast<int>(arrived.size()) + mayBeLost, kAfter)
        << arrived.size() << " arrived, " << mayBeLost << " counted";
    EXPECT_EQ(transport.state(), TZMQState::Connected);
}

// A peer that accepts and never completes the handshake (half a greeting; a greeting and no
// READY, as an HTTP server would), or whose READY names a socket type a DEALER does not talk
// to: the transport gives the connection up, opens another, and says why, in a report at once
// and in a warning to the next broker that takes records.
TEST(TransportHandshake, APeerThatNeverCompletesTheHandshakeIsLeftForANewConnection) {
    struct Case {
        const char* name;
        std::string opening;
        std::string why;
    };
    const std::vector<Case> cases{
        {"half a greeting", zmtpbytes::greeting().substr(0, 30),
         "no greeting and READY within 300 ms"},
        {"a greeting and no READY", zmtpbytes::greeting(), "no greeting and READY within 300 ms"},
        {"a READY of a PUB", zmtpbytes::greeting() + zmtpbytes::ready("PUB"),
         "the broker's socket type is PUB, not ROUTER or DEALER"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZmtpPeer peer(c.opening, ZmtpPeer::After::Silent);
        TxLogTransport::Options options;
        options.handshakeTimeout = 300ms;
        TxLogTransport transport(options);
        std::mutex mutex;
        std::vector<std::string> reports;
        transport.setOnDiagnostic([&](const std::string& report) {
            std::lock_guard lock(mutex);
            reports.push_back(report);
        });
        transport.Connect(peer.endpoint(), "test");
        EXPECT_TRUE(peer.waitForAccepted(3, 10s)) << peer.accepted() << " connections";
        {
            const std::string expected = "Error! Connection to broker at " + peer.endpoint() +
                                         " dropped, connecting again (" + c.why + ")";
            std::lock_guard lock(mutex);
            EXPECT_NE(std::find(reports.begin(), reports.end(), expected), reports.end())
                << expected;
        }
        FakeLogBroker broker;
        transport.Connect(broker.endpoint(), "test");
        const auto notice = broker.waitFor(
            [](const FakeLogRecord& r) { return r.logClass == "TxLogTransport"; }, 5s);
        ASSERT_TRUE(notice);
        EXPECT_NE(notice->messageText.find("x): " + c.why), std::string::npos)
            << notice->messageText;
        transport.stop(0ms);
    }
}

// How often the transport's thread has gone to sleep so far (voluntary context switches of
// every thread named TZMQProtocol in this process).
uint64_t protocolThreadSleeps() {
    uint64_t sleeps = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return 0;
    while (const dirent* task = ::readdir(tasks)) {
        const std::string at = std::string("/proc/self/task/") + task->d_name;
        std::string name;
        std::getline(std::ifstream(at + "/comm"), name);
        if (name != "TZMQProtocol") continue;
        std::ifstream status(at + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                sleeps += std::stoull(line.substr(line.find(':') + 1));
    }
    ::closedir(tasks);
    return sleeps;
}

// While the broker reads nothing, the socket soon takes nothing, and the thread tries again
// less and less often (1, 2, 4 ... 100 ms): a few wake-ups a second, not a thousand. Once the
// broker reads again, whatever waited goes out without those pauses.
TEST(TransportBackOff, ABrokerThatReadsNothingCostsAFewWakeUpsASecond) {
    FakeLogBroker broker;
    TcpRelay relay(broker.port());
    TxLogTransport transport;
    transport.Connect(relay.endpoint(), "test");
    transport.Send(textRecord("first"));
    ASSERT_TRUE(broker.waitForCount(1, 5s));

    relay.freezeOpen();
    const std::string filler(16 * 1024, 'f');
    constexpr int kRecords = 1500;  // 24 MB: more than the socket buffers on the way hold
    for (int i = 0; i < kRecords; ++i) transport.Send(textRecord(std::to_string(i) + " " + filler));
    ASSERT_TRUE(waitUntil([&] { return transport.refusedCount() > 0; }, 20s));
    std::this_thread::sleep_for(1s);  // the retries have slowed down by now
    const uint64_t sleepsBefore = protocolThreadSleeps();
    const uint64_t refusedBefore = transport.refusedCount();
    std::this_thread::sleep_for(2s);
    const uint64_t sleeps = protocolThreadSleeps() - sleepsBefore;
    const uint64_t retries = transport.refusedCount() - refusedBefore;
    EXPECT_LT(sleeps, 100u) << "in 2 s";
    EXPECT_LT(retries, 60u) << "in 2 s";
    EXPECT_GT(retries, 5u) << "it still tries";

    relay.thawAll();
    const auto thawedAt = std::chrono::steady_clock::now();
    const std::string last = std::to_string(kRecords - 1) + " ";
    EXPECT_TRUE(broker.waitFor(
        [&](const FakeLogRecord& r) { return r.messageText.rfind(last, 0) == 0; }, 60s));
    // Each of some 400 refusals would cost 100 ms if the pauses did not end when sends go.
    EXPECT_LT(std::chrono::steady_clock::now() - thawedAt, 15s);
}

}  // namespace
