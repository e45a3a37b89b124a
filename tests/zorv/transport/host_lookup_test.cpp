// The broker named by a host: looked up on a thread nobody waits for, the numeric address
// handed to ZeroMQ, and looked up again for each new connection.
#include <unistd.h>

#include <atomic>
#include <future>

#include "support/thread_names.h"
#include "tests/zorv/transport/transport_fixture.h"
#include "zorv/transport/host_resolver.h"
#include "zorv/transport/tx_log_transport.h"

namespace {

using kq::fakes::FakeLogBroker;
using kq::fakes::FakeLogRecord;

TEST(HostLookup, OnlyAHostNameIsLookedUp) {
    struct Case {
        std::string address;
        std::string host;  // empty: handed to ZeroMQ as it is
    };
    const std::vector<Case> cases{
        {"tcp://logs.example.net:7337", "logs.example.net"},
        {"tcp://localhost:7400", "localhost"},
        {"tcp://10.0.0.5:7400", ""},
        {"tcp://[::1]:7400", ""},
        {"tcp://*:7400", ""},
        {"tcp://eth0;logs.example.net:7400", ""},
        {"inproc://broker", ""},
        {"tcp://no port here", ""},
    };
    for (const auto& c : cases) {
        const auto named = kq::logtransport::namedTcpAddress(c.address);
        EXPECT_EQ(named ? named->host : "", c.host) << c.address;
    }
    EXPECT_EQ(kq::logtransport::numericTcpAddress("::1", "7400"), "tcp://[::1]:7400");
    EXPECT_EQ(kq::logtransport::numericTcpAddress("10.0.0.5", "7400"), "tcp://10.0.0.5:7400");
}

TEST(HostLookup, ABrokerNamedByItsHostGetsRecordsThroughTheSystemResolver) {
    FakeLogBroker broker;  // 127.0.0.1 and ::1: wherever "localhost" leads
    TxLogTransport transport;
    transport.Connect("tcp://localhost:" + std::to_string(broker.port()), "test");
    transport.Send(textRecord("by name"));
    EXPECT_TRUE(
        broker.waitFor([](const FakeLogRecord& r) { return r.messageText == "by name"; }, 5s));
}

// Each new connection looks the host up again, and so does each new attempt while the broker
// is not there: a broker that moved is found.
TEST(HostLookup, EachNewConnectionLooksTheHostUpAgain) {
    const uint16_t port = freePort();
    auto lookups = std::make_shared<std::atomic<int>>(0);
    TxLogTransport::Options options;
    options.lookupHost = [lookups](const std::string& host) {
        ++*lookups;
        return host == "broker.test" ? std::vector<std::string>{"127.0.0.1"}
                                     : std::vector<std::string>{};
    };
    TxLogTransport transport(options);
    transport.Connect("tcp://broker.test:" + std::to_string(port), "test");
    transport.Send(textRecord("first"));
    EXPECT_TRUE(waitUntil([&] { return *lookups >= 3; }, 5s)) << "attempts while it is away";

    FakeLogBroker broker(port);
    const auto first =
        broker.waitFor([](const FakeLogRecord& r) { return r.messageText == "first"; }, 5s);
    ASSERT_TRUE(first);
    const int connected = *lookups;
    broker.sendControl(first->identity, 3);  // Disconnect: a new connection
    ASSERT_TRUE(waitUntil([&] { return *lookups == connected + 1; }, 5s));
    transport.Send(textRecord("second"));
    EXPECT_TRUE(
        broker.waitFor([](const FakeLogRecord& r) { return r.messageText == "second"; }, 5s));
    EXPECT_EQ(*lookups, connected + 1) << "one lookup for each connection";
}

// A name server that never answers: the caller is not held, records wait in the queue, and a
// stop ends within its flush budget instead of waiting for the lookup. The lookup runs on a
// thread of its own, named as docs/map.md's table of threads says.
TEST(HostLookup, AHostWhoseNameServerNeverAnswersHoldsNothingUp) {
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    auto lookupThread = std::make_shared<std::promise<std::string>>();
    std::future<std::string> lookupThreadName = lookupThread->get_future();
    TxLogTransport::Options options;
    options.lookupHost = [answered, lookupThread](const std::string&) {
        lookupThread->set_value(threadName(::gettid()));  // one lookup: it never ends
        answered.wait();
        return std::vector<std::string>{};
    };
    auto transport = std::make_unique<TxLogTransport>(options);
    const auto connectAt = std::chrono::steady_clock::now();
    transport->Connect("tcp://logs.never.example:7337", "test");
    EXPECT_LT(std::chrono::steady_clock::now() - connectAt, 2s);  // held, it would never return
    transport->Send(textRecord("waits"));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(transport->state(), TZMQState::Connect);
    const auto stopAt = std::chrono::steady_clock::now();
    transport->stop(500ms);
    EXPECT_LT(std::chrono::steady_clock::now() - stopAt, 2s);
    EXPECT_EQ(transport->state(), TZMQState::Shutdown);
    transport.reset();
    answer.set_value();  // the abandoned lookup ends now, before the test does
    ASSERT_EQ(lookupThreadName.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(lookupThreadName.get(), "broker lookup");
}

}  // namespace
