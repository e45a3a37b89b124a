#include <charconv>
#include <map>

#include "tests/zorv/transport/transport_fixture.h"
#include "zorv/transport/tx_log_transport.h"

namespace {

using kq::fakes::FakeLogRecord;

LogRecord textRecord(std::string text) {
    LogRecord record;
    record.text = std::move(text);
    record.level = 3;
    record.service = "test";
    record.sent = true;
    return record;
}

TEST_F(ConnectedTransport, RecordsOfManyThreadsArriveOnceEachInTheirThreadsOrder) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int n = 0; n < kPerThread; ++n)
                zorvLog::SendText(std::to_string(t) + ":" + std::to_string(n), TxLogLevel::Warning,
                                  "", "tThread");
        });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(broker.waitForCount(1 + kThreads * kPerThread, 20s))
        << broker.records().size() << " records";

    std::map<int, int> next;  // thread -> the number expected next
    for (const auto& r : broker.records()) {
        if (r.logClass != "tThread") continue;
        const auto colon = r.messageText.find(':');
        ASSERT_NE(colon, std::string::npos);
        int t = 0, n = 0;
        std::from_chars(r.messageText.data(), r.messageText.data() + colon, t);
        std::from_chars(r.messageText.data() + colon + 1,
                        r.messageText.data() + r.messageText.size(), n);
        ASSERT_EQ(n, next[t]) << "thread " << t;
        ++next[t];
    }
    ASSERT_EQ(next.size(), static_cast<size_t>(kThreads));
    for (const auto& [t, count] : next) EXPECT_EQ(count, kPerThread) << "thread " << t;
    EXPECT_EQ(broker.records().size(), static_cast<size_t>(1 + kThreads * kPerThread));
    EXPECT_EQ(transport->droppedCount(), 0u);
}

TEST(TransportQueue, FullQueueDropsTheOldestAndCountsThem) {
    TxLogTransport transport({.maxQueued = 100});
    // No broker named yet: everything waits in the client's queue.
    for (int n = 0; n < 150; ++n) transport.Send(textRecord("r" + std::to_string(n)));
    EXPECT_EQ(transport.droppedCount(), 50u);

    kq::fakes::FakeLogBroker broker;
    transport.SetBroker(broker.endpoint());
    ASSERT_TRUE(broker.waitForCount(100, 5s));
    const auto records = broker.records();
    EXPECT_EQ(records.front().messageText, "r50");
    EXPECT_EQ(records.back().messageText, "r149");
}

TEST(TransportQueue, RefusedSendsKeepTheirMessageUntilTheBrokerComes) {
    const uint16_t port = freePort();
    TxLogTransport transport;
    transport.SetBroker("tcp://127.0.0.1:" + std::to_string(port));
    ASSERT_EQ(transport.state(), TZMQState::Connected);
    // More than the socket's high-water mark of 10000, so sends are refused for a while.
    constexpr int kCount = 12000;
    for (int n = 0; n < kCount; ++n) transport.Send(textRecord(std::to_string(n)));
    std::this_thread::sleep_for(100ms);  // let the thread fill the socket and be refused

    kq::fakes::FakeLogBroker broker(port);
    ASSERT_TRUE(broker.waitForCount(kCount, 20s)) << broker.records().size() << " records";
    const auto records = broker.records();
    ASSERT_EQ(records.size(), static_cast<size_t>(kCount));
    for (int n = 0; n < kCount; ++n)
        ASSERT_EQ(records[static_cast<size_t>(n)].messageText, std::to_string(n));
    EXPECT_EQ(transport.droppedCount(), 0u);
}

TEST(TransportQueue, StopWithoutBrokerAndManyRecordsQueuedReturnsPromptly) {
    const uint16_t port = freePort();
    startLogTransport();
    zorvLog::Connect("tcp://127.0.0.1:" + std::to_string(port), "test");
    for (int n = 0; n < 20000; ++n)
        zorvLog::SendText("queued " + std::to_string(n), TxLogLevel::Error, "", "tKQZ");
    const auto start = std::chrono::steady_clock::now();
    stopLogTransport();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(TransportQueue, StopFlushesWhatIsQueuedToAPresentBroker) {
    kq::fakes::FakeLogBroker broker;
    startLogTransport();
    zorvLog::Connect(broker.endpoint(), "test");
    for (int n = 0; n < 500; ++n)
        zorvLog::SendText("last words " + std::to_string(n), TxLogLevel::Error, "", "tKQZ");
    stopLogTransport(1000ms);
    EXPECT_TRUE(broker.waitForCount(501, 3s)) << broker.records().size() << " records";
}

TEST(TransportQueue, LoggingWhileStoppingNeverCrashes) {
    kq::fakes::FakeLogBroker broker;
    startLogTransport();
    zorvLog::Connect(broker.endpoint(), "test");
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            while (!done.load()) zorvLog::SendText("busy", TxLogLevel::Error, "", "tKQZ");
        });
    std::this_thread::sleep_for(20ms);
    stopLogTransport(50ms);
    std::this_thread::sleep_for(20ms);
    done.store(true);
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(logTransport(), nullptr);
}

}  // namespace
