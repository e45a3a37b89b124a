#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "tests/zorv/transport/transport_fixture.h"
#include "zorv/transport/tx_log_transport.h"

using kq::log::LogRecord;
using kq::logtransport::logTransport;
using kq::logtransport::stopLogTransport;

namespace {

using kq::fakes::FakeLogRecord;

constexpr bool kSent = true;  // the records here are handed over as the logging client does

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

// The protocol thread sleeps while nothing is queued; a record queued then wakes it. Each round
// wakes the sleeping thread with one record and queues a second after a pause that grows from
// nothing to longer than the thread takes to send the first, so across the rounds the second
// lands in every step from its waking to its falling asleep again, and must not be left behind.
TEST_F(ConnectedTransport, RecordsQueuedAsTheThreadFallsAsleepWakeIt) {
    constexpr int kRounds = 300;
    size_t expected = 1;  // the "connected" record
    for (int n = 0; n < kRounds; ++n) {
        const std::string round = std::to_string(n);
        std::thread([&round, n] {
            zorvLog::SendText("wakes " + round, TxLogLevel::Warning, "", "tLone");
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(n);
            while (std::chrono::steady_clock::now() < until) {
            }
            zorvLog::SendText("follows " + round, TxLogLevel::Warning, "", "tLone");
        }).join();
        expected += 2;
        ASSERT_TRUE(broker.waitForCount(expected, 5s)) << "round " << n;
    }
    EXPECT_EQ(broker.records().back().messageText, "follows " + std::to_string(kRounds - 1));
}

// Stops the transport on a thread of its own; false when the stop has not returned within
// `bound`. The thread then keeps the transport alive, so a hung stop fails the test alone.
bool stopReturnsWithin(std::shared_ptr<TxLogTransport> transport,
                       std::chrono::milliseconds flushBudget, std::chrono::seconds bound) {
    auto returned = std::make_shared<std::promise<void>>();
    auto future = returned->get_future();
    std::thread stopper([transport, returned, flushBudget] {
        transport->stop(flushBudget);
        returned->set_value();
    });
    if (future.wait_for(bound) != std::future_status::ready) {
        stopper.detach();
        return false;
    }
    stopper.join();
    return true;
}

// The protocol thread sleeps without a time-out in every state where it has nothing to do; the
// stop wakes it there, whatever records it holds or has queued, and returns within its budget.
TEST(TransportStop, StopWakesTheSleepingThreadWithRecordsHeldOrQueued) {
    enum class Broker { None, Absent, Present, Disconnected };
    struct Case {
        const char* name;
        Broker broker;
        bool hold;  // the records are held rather than queued
    };
    const Case cases[] = {
        {"held before a broker is named", Broker::None, true},
        {"queued before a broker is named", Broker::None, false},
        {"held with a broker", Broker::Present, true},
        {"queued for an absent broker, beyond the socket's limit", Broker::Absent, false},
        {"queued while waiting to reconnect", Broker::Disconnected, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kq::fakes::FakeLogBroker broker;
        // A reconnect pause far beyond the bound below: only the stop ends that wait.
        auto transport = std::make_shared<TxLogTransport>(
            TxLogTransport::Options{.maxQueued = 20000, .reconnectPause = 10min});
        int count = 100;
        if (c.broker == Broker::Absent) {
            transport->Connect("tcp://127.0.0.1:" + std::to_string(freePort()), "test");
            count = 12000;  // no connection takes them: all wait in the queue
        } else if (c.broker != Broker::None) {
            transport->Connect(broker.endpoint(), "test");
            transport->Send(textRecord("first", kSent));
            const auto first =
                broker.waitFor([](const FakeLogRecord& r) { return r.messageText == "first"; }, 5s);
            ASSERT_TRUE(first);
            if (c.broker == Broker::Disconnected) {
                broker.sendControl(first->identity, 3);
                ASSERT_TRUE(
                    waitUntil([&] { return transport->state() == TZMQState::Disconnected; }, 5s));
            }
        }
        for (int n = 0; n < count; ++n) {
            if (c.hold)
                transport->Hold(textRecord(std::to_string(n), kSent));
            else
                transport->Send(textRecord(std::to_string(n), kSent));
        }
        std::this_thread::sleep_for(50ms);  // the thread does what it can, then sleeps
        EXPECT_TRUE(stopReturnsWithin(transport, 100ms, 20s));
        EXPECT_EQ(transport->state(), TZMQState::Shutdown);
    }
}

bool isDropWarning(const FakeLogRecord& r) {
    return r.logClass == "TxLogTransport" && r.level == 2 &&
           r.messageText.find(" log records dropped: the send queue was full") != std::string::npos;
}

// Waits for a record that matches as long as records keep coming: a loaded machine reads a long
// stream slowly, and only a stream that stopped for `quiet` is a failure.
std::optional<FakeLogRecord> waitWhileRecordsCome(
    const kq::fakes::FakeLogBroker& broker, const std::function<bool(const FakeLogRecord&)>& match,
    std::chrono::milliseconds quiet) {
    size_t had = 0;
    for (;;) {
        if (auto found = broker.waitFor(match, quiet)) return found;
        const size_t has = broker.records().size();
        if (has == had) return std::nullopt;
        had = has;
    }
}

// Records numbered 0..count-1 went in; checks that they arrived in order and that every gap is
// announced by exactly one warning right in front of it, stating its size. Answers the number
// of records the warnings reported.
uint64_t checkGapsAreAnnounced(const std::vector<FakeLogRecord>& records, int count) {
    uint64_t announced = 0;
    uint64_t pending = 0;  // stated by the warning just before
    long long expected = 0;
    for (const auto& r : records) {
        if (isDropWarning(r)) {
            EXPECT_EQ(pending, 0u) << "two warnings in a row";
            std::from_chars(r.messageText.data(), r.messageText.data() + r.messageText.size(),
                            pending);
            EXPECT_GT(pending, 0u) << r.messageText;
            announced += pending;
            continue;
        }
        long long n = -1;
        std::from_chars(r.messageText.data(), r.messageText.data() + r.messageText.size(), n);
        EXPECT_EQ(n, expected + static_cast<long long>(pending)) << "after record " << expected;
        expected = n + 1;
        pending = 0;
    }
    EXPECT_EQ(expected, count);  // the newest record is never dropped
    return announced;
}

// The cap drops the oldest records; the broker learns how many went missing from one warning
// in front of the first record after the gap, whether the records waited for a broker to be
// named or for an absent broker behind a full socket.
TEST(TransportQueue, FullQueueDropsTheOldestAndAWarningStatesTheGap) {
    struct Case {
        const char* name;
        bool brokerNamedFirst;  // a broker named where nothing listens: records still queue
        int count;
    };
    const Case cases[] = {{"no broker named yet", false, 150}, {"broker absent", true, 12000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t port = freePort();
        const std::string endpoint = "tcp://127.0.0.1:" + std::to_string(port);
        TxLogTransport transport({.maxQueued = 100});
        if (c.brokerNamedFirst) transport.Connect(endpoint, "test");
        for (int n = 0; n < c.count; ++n) transport.Send(textRecord(std::to_string(n), kSent));
        EXPECT_GT(transport.droppedCount(), 0u);

        kq::fakes::FakeLogBroker broker(port);
        transport.Connect(endpoint, "test");
        const std::string last = std::to_string(c.count - 1);
        ASSERT_TRUE(
            broker.waitFor([&](const FakeLogRecord& r) { return r.messageText == last; }, 20s))
            << broker.records().size() << " records";
        const auto records = broker.records();
        EXPECT_EQ(checkGapsAreAnnounced(records, c.count), transport.droppedCount());
        EXPECT_EQ(records.size(), static_cast<size_t>(c.count) - transport.droppedCount() +
                                      static_cast<size_t>(std::count_if(
                                          records.begin(), records.end(), isDropWarning)));
        if (!c.brokerNamedFirst) {
            ASSERT_EQ(records.size(), 101u);
            EXPECT_EQ(records[0].messageText, "50 log records dropped: the send queue was full");
            EXPECT_EQ(records[0].service, "test");
            EXPECT_EQ(records[1].messageText, "50");
        }
        EXPECT_TRUE(broker.violations().empty());
    }
}

// Records held before a broker is named wait, under the queue's cap, until they are released
// behind what was sent meanwhile; a gap at the cap is announced as in the queue.
TEST(TransportQueue, HeldRecordsWaitForTheReleaseUnderTheSameCap) {
    TxLogTransport transport({.maxQueued = 100});
    for (int n = 0; n < 150; ++n) {
        LogRecord record = textRecord(std::to_string(n), kSent);
        record.service.clear();  // the service of the last Connect before the release
        EXPECT_TRUE(transport.Hold(record));
    }
    EXPECT_EQ(transport.droppedCount(), 50u);

    kq::fakes::FakeLogBroker broker;
    transport.Connect(broker.endpoint(), "test");
    transport.Send(textRecord("sent", kSent));
    ASSERT_TRUE(broker.waitForCount(1, 3s));
    transport.ReleaseHeld();
    ASSERT_TRUE(broker.waitForCount(102, 5s)) << broker.records().size() << " records";
    const auto records = broker.records();
    ASSERT_EQ(records.size(), 102u);
    EXPECT_EQ(records[0].messageText, "sent");
    const std::vector<FakeLogRecord> held(records.begin() + 1, records.end());
    EXPECT_EQ(checkGapsAreAnnounced(held, 150), 50u);
    EXPECT_EQ(held[0].messageText, "50 log records dropped: the send queue was full");
    for (const auto& r : held) EXPECT_EQ(r.service, "test");
}

// disConnect drops the transport in use; what it had not sent goes to the next one, which sends
// it behind its own connect notice and info text: every record arrives, or a warning counts it,
// whether the broker took records all along or was away until after the disConnect.
TEST(TransportHandOver, DisconnectLosesNoRecordWithoutAMark) {
    struct Case {
        const char* name;
        bool brokerAbsentAtFirst;
        int count;
    };
    const Case cases[] = {{"broker present", false, 100000}, {"broker briefly absent", true, 2001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t port = freePort();
        const std::string endpoint = "tcp://127.0.0.1:" + std::to_string(port);
        std::unique_ptr<kq::fakes::FakeLogBroker> broker;
        if (!c.brokerAbsentAtFirst) broker = std::make_unique<kq::fakes::FakeLogBroker>(port);
        kq::log::LogEnvironment environment;
        environment.transport = kq::logtransport::startLogTransport();
        environment.newTransport = kq::logtransport::restartLogTransport;
        kq::log::installLogEnvironment(environment);

        zorvLog::Connect(endpoint, "test");
        zorvLog::SendText("info", TxLogLevel::Warning, "", "MASTER");
        for (int n = 0; n < c.count; ++n)
            zorvLog::SendText(std::to_string(n), TxLogLevel::Warning, "", "tKQZ");
        zorvLog::Disconnect();
        if (!broker) broker = std::make_unique<kq::fakes::FakeLogBroker>(port);
        // As the next Init does it: the connect notice, the info text, then what was held.
        zorvLog::Connect(endpoint, "test");
        zorvLog::SendText("info again", TxLogLevel::Warning, "", "MASTER");
        zorvLog::ReleaseHeld();

        const std::string last = std::to_string(c.count - 1);
        ASSERT_TRUE(waitWhileRecordsCome(
            *broker,
            [&](const FakeLogRecord& r) { return r.logClass == "tKQZ" && r.messageText == last; },
            10s))
            << broker->records().size() << " records";
        const auto again = broker->waitFor(
            [](const FakeLogRecord& r) { return r.messageText == "info again"; }, 1s);
        ASSERT_TRUE(again);
        // What the old connection had already handed to the network arrives on it, and the
        // broker may read it after the first records of the new one: each connection keeps
        // its own order, and the old one's records come first.
        const auto numberedInSendingOrder = [&](const std::vector<FakeLogRecord>& received) {
            std::vector<FakeLogRecord> numbered;
            for (const auto& r : received)
                if (r.logClass == "tKQZ" || isDropWarning(r)) numbered.push_back(r);
            std::stable_partition(numbered.begin(), numbered.end(), [&](const FakeLogRecord& r) {
                return r.identity != again->identity;
            });
            return numbered;
        };
        const auto accounted = [&](const std::vector<FakeLogRecord>& numbered) {
            size_t n = 0;
            for (const auto& r : numbered)
                n += isDropWarning(r) ? std::strtoull(r.messageText.c_str(), nullptr, 10) : 1;
            return n;
        };
        // The old connection's tail may still be on its way, and a loaded machine reads it
        // slowly: wait as long as records keep coming, and look only now and then, since each
        // look holds the broker's list (and so the broker) while it is copied.
        auto records = broker->records();
        while (accounted(numberedInSendingOrder(records)) < size_t(c.count)) {
            std::this_thread::sleep_for(100ms);
            if (!broker->waitForCount(records.size() + 1, 10s)) break;  // nothing more came
            records = broker->records();
        }
        const std::vector<FakeLogRecord> numbered = numberedInSendingOrder(records);
        const uint64_t announced = checkGapsAreAnnounced(numbered, c.count);
        const auto warnings =
            static_cast<size_t>(std::count_if(numbered.begin(), numbered.end(), isDropWarning));
        EXPECT_EQ(numbered.size() - warnings + announced, static_cast<size_t>(c.count));

        // The new connection begins with its own notice and info text; what the old transport
        // held (here and there the first notice and info text too) follows them.
        std::vector<std::string> onNew;
        for (const auto& r : records)
            if (r.identity == again->identity) onNew.push_back(r.messageText);
        ASSERT_GE(onNew.size(), 2u);
        EXPECT_EQ(onNew[0], "connected");
        EXPECT_EQ(onNew[1], "info again");
        if (c.brokerAbsentAtFirst) {
            ASSERT_GE(onNew.size(), 4u);
            EXPECT_EQ(onNew[2], "connected");
            EXPECT_EQ(onNew[3], "info");
        }
        EXPECT_TRUE(broker->violations().empty());
        stopLogTransport(0ms);
        kq::log::installLogEnvironment({});
    }
}

TEST(TransportQueue, RefusedSendsKeepTheirMessageUntilTheBrokerComes) {
    const uint16_t port = freePort();
    TxLogTransport transport;
    transport.Connect("tcp://127.0.0.1:" + std::to_string(port), "test");
    ASSERT_EQ(transport.state(), TZMQState::Connected);
    // While no broker is there no connection takes any of them: all wait in the queue.
    constexpr int kCount = 12000;
    for (int n = 0; n < kCount; ++n) transport.Send(textRecord(std::to_string(n), kSent));
    // The thread fills the socket until it refuses; only then does the broker come.
    ASSERT_TRUE(waitUntil([&] { return transport.refusedCount() > 0; }, 20s));
    EXPECT_EQ(transport.droppedCount(), 0u);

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
    startInstalledTransport();
    zorvLog::Connect("tcp://127.0.0.1:" + std::to_string(port), "test");
    for (int n = 0; n < 20000; ++n)
        zorvLog::SendText("queued " + std::to_string(n), TxLogLevel::Error, "", "tKQZ");
    const auto start = std::chrono::steady_clock::now();
    stopLogTransport();  // the flush budget, 500 ms, and no more: nothing can drain the queue
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(TransportQueue, StopFlushesWhatIsQueuedToAPresentBroker) {
    kq::fakes::FakeLogBroker broker;
    startInstalledTransport();
    zorvLog::Connect(broker.endpoint(), "test");
    for (int n = 0; n < 500; ++n)
        zorvLog::SendText("last words " + std::to_string(n), TxLogLevel::Error, "", "tKQZ");
    stopLogTransport(1000ms);
    EXPECT_TRUE(broker.waitForCount(501, 3s)) << broker.records().size() << " records";
}

TEST(TransportQueue, LoggingWhileStoppingNeverCrashes) {
    constexpr size_t kThreads = 4;
    kq::fakes::FakeLogBroker broker;
    startInstalledTransport();
    zorvLog::Connect(broker.endpoint(), "test");
    std::atomic<bool> stopped{false};
    std::atomic<size_t> loggedAfterStop{0};  // threads with a call begun after the stop
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            bool counted = false;
            while (!done.load()) {
                const bool afterStop = stopped.load();
                zorvLog::SendText("busy", TxLogLevel::Error, "", "tKQZ");
                if (afterStop && !counted) {
                    counted = true;
                    ++loggedAfterStop;
                }
            }
        });
    // The stop comes while records of every thread are reaching the broker...
    std::set<uint32_t> busyThreads;
    const auto everyThreadSeen = [&](const FakeLogRecord& r) {
        if (r.messageText == "busy") busyThreads.insert(r.threadId);
        return busyThreads.size() == kThreads;
    };
    const bool allBusy = broker.waitFor(everyThreadSeen, 5s).has_value();
    stopLogTransport(50ms);
    stopped.store(true);
    // ...and every thread logs on after it.
    const bool allLoggedOn = waitUntil([&] { return loggedAfterStop.load() == kThreads; }, 5s);
    done.store(true);
    for (auto& thread : threads) thread.join();
    EXPECT_TRUE(allBusy);
    EXPECT_TRUE(allLoggedOn);
    EXPECT_EQ(logTransport(), nullptr);
}

}  // namespace
