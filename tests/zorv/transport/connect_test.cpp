/*
 * Runs the transport's connection lifecycle against fake brokers. Most tests use the
 * `ConnectedTransport` fixture, which provides an already connected transport, the broker and the
 * connection's identity, and they log through the `zorvLog` facade. Others build a
 * `TxLogTransport` directly or start and stop the installed one. Delivery is observed by polling
 * the broker's records with `waitFor` and `waitForCount` under time limits. Connection identities
 * show whether records shared a connection or a new one was made.
 */
#include <unistd.h>

#include <atomic>

#include "platform/reflection/tdatetime.h"
#include "tests/zorv/transport/transport_fixture.h"
#include "zorv/transport/debug_texts.h"
#include "zorv/transport/tx_log_transport.h"

using kq::log::LogBytes;
using kq::log::LogRecord;
using kq::logtransport::logTransport;
using kq::logtransport::restartLogTransport;
using kq::logtransport::stopLogTransport;

namespace {

using kq::fakes::FakeLogRecord;

// The first record is the transport's own announcement: text "connected", `dataFormat` -1, level
// 3, with no data.
TEST_F(ConnectedTransport, FirstRecordAnnouncesTheConnection) {
    const auto first = broker.records().front();
    EXPECT_EQ(first.messageText, "connected");
    EXPECT_EQ(first.level, 3);
    EXPECT_EQ(first.dataFormat, -1);
    EXPECT_EQ(first.logClass, "");
    EXPECT_FALSE(first.data.has_value());
    EXPECT_FALSE(first.messageData.has_value());
    EXPECT_EQ(first.service, "test");
    EXPECT_EQ(first.processId, static_cast<uint32_t>(::getpid()));
    EXPECT_EQ(first.appName, "zorv_transport_tests");
    EXPECT_EQ(first.clientId, transport->ClientID());
    // Local wall-clock time, as the rest of the program stamps it.
    EXPECT_NEAR(first.timeStamp, TDateTime::now().days, 5.0 / 86400);
    EXPECT_EQ(transport->state(), TZMQState::Connected);
}

TEST_F(ConnectedTransport, RecordsWithOneBrokerShareOneConnection) {
    // Record 0 is the announcement, so these two are records 1 and 2, and three records are waited
    // for.
    zorvLog::SendText("one", TxLogLevel::Error, "", "tKQZ");
    zorvLog::SendText("two", TxLogLevel::Warning, "other", "tKQZ");
    ASSERT_TRUE(broker.waitForCount(3, 3s));
    const auto records = broker.records();
    EXPECT_EQ(records[1].messageText, "one");
    EXPECT_EQ(records[1].service, "test");  // empty service: the current one
    EXPECT_EQ(records[1].logClass, "tKQZ");
    EXPECT_EQ(records[2].service, "other");
    // Two services but one identity: a different service does not open a second connection.
    EXPECT_EQ(broker.identities().size(), 1u);
}

TEST_F(ConnectedTransport, ObjectAndListDataArriveAsGiven) {
    // The level is lowered so that these Info records pass.
    zorvLog::SetLogLevel(TxLogLevel::Info);
    const std::vector<std::string> list{"a b", "c"};
    zorvLog::SendList("list", TxLogLevel::Info, "", &list, "tKQZ");
    zorvLog::SendBytes("bytes", TxLogLevel::Info, "", LogBytes{0, 1, 2}, "tKQZ");
    // Lists arrive as `dataFormat` 1 and bytes as 2. The list {"a b", "c"} is joined with commas
    // and the item containing a space is quoted.
    auto listRecord = broker.waitFor([](const FakeLogRecord& r) { return r.dataFormat == 1; }, 3s);
    auto bytesRecord = broker.waitFor([](const FakeLogRecord& r) { return r.dataFormat == 2; }, 3s);
    ASSERT_TRUE(listRecord && bytesRecord);
    EXPECT_EQ(listRecord->data, "\"a b\",c");
    // The length is given explicitly so that the leading zero byte is part of the expected string.
    EXPECT_EQ(bytesRecord->data, std::string("\0\1\2", 3));
}

TEST_F(ConnectedTransport, BrokerChangeMovesTheConnectionAndAnnouncesIt) {
    kq::fakes::FakeLogBroker second;
    zorvLog::SendText("before", TxLogLevel::Error, "", "tKQZ");
    // `Connect` with a new endpoint and service moves the connection. The new broker first gets a
    // "connected" record under "moved".
    zorvLog::Connect(second.endpoint(), "moved");
    zorvLog::SendText("after", TxLogLevel::Error, "", "tKQZ");
    ASSERT_TRUE(second.waitForCount(2, 3s));
    const auto records = second.records();
    EXPECT_EQ(records[0].messageText, "connected");
    EXPECT_EQ(records[0].service, "moved");
    EXPECT_EQ(records[1].messageText, "after");
    EXPECT_EQ(records[1].service, "moved");
    // Queued before the change, so it still went to the first broker.
    EXPECT_TRUE(
        broker.waitFor([](const FakeLogRecord& r) { return r.messageText == "before"; }, 3s));
}

TEST_F(ConnectedTransport, BrokerDisconnectReconnectsAfterTheShortPause) {
    const auto start = std::chrono::steady_clock::now();
    // Control 3 is what this test treats as the broker dropping the client. The state leaving
    // `Connected` shows that it was seen.
    broker.sendControl(identity, 3);
    ASSERT_TRUE(waitUntil([&] { return transport->state() != TZMQState::Connected; }, 2s));
    zorvLog::SendText("after", TxLogLevel::Error, "", "tKQZ");
    auto after =
        broker.waitFor([](const FakeLogRecord& r) { return r.messageText == "after"; }, 2s);
    ASSERT_TRUE(after);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // A record after the drop comes over a new connection, so its identity differs, and the broker
    // has seen two identities.
    EXPECT_NE(after->identity, identity);
    EXPECT_LT(elapsed, 1500ms);  // the pause is 500 ms; a self-wait would take over 5 s
    EXPECT_EQ(broker.identities().size(), 2u);
    zorvLog::SendText("later", TxLogLevel::Error, "", "tKQZ");
    auto later =
        broker.waitFor([](const FakeLogRecord& r) { return r.messageText == "later"; }, 2s);
    ASSERT_TRUE(later);
    // Later records reuse that new connection rather than opening another one.
    EXPECT_EQ(later->identity, after->identity);
}

// A broker that goes away and comes back is connected to again: records queued once the
// transport saw the old connection end reach the new broker, with no dropped-connection warning
// in front of them. The record must wait for that: one handed to the old connection before its
// end was seen is lost unmarked, as the operating system may have taken it already.
TEST(TransportReconnect, BrokerThatRestartsGetsLaterRecordsWithoutAWarning) {
    // A free port is taken once so that the restarted broker can listen on the same port.
    const uint16_t port = freePort();
    auto broker = std::make_unique<kq::fakes::FakeLogBroker>(port);
    std::atomic<int> attempts{0};
    TxLogTransport transport;
    // Connection attempts are counted from the diagnostic reports, so a second attempt shows that
    // the old connection's end was seen.
    transport.setOnDiagnostic([&](const std::string& report) {
        if (report.starts_with("Connecting to broker at ")) ++attempts;
    });
    transport.Connect(broker->endpoint(), "test");
    LogRecord record;
    record.service = "test";
    record.text = "first";
    transport.Send(record);
    ASSERT_TRUE(broker->waitForCount(1, 3s));
    // Destroying the broker ends the connection from its side, and the replacement listens on the
    // same port.
    broker.reset();
    broker = std::make_unique<kq::fakes::FakeLogBroker>(port);
    // The next attempt begins only after the old connection's end was seen.
    ASSERT_TRUE(waitUntil([&] { return attempts.load() >= 2; }, 5s)) << "no new attempt";
    record.text = "second";
    transport.Send(record);
    auto second =
        broker->waitFor([](const FakeLogRecord& r) { return r.messageText == "second"; }, 5s);
    ASSERT_TRUE(second);
    // Records of class `TxLogTransport` would be the dropped-connection warning, and none may
    // appear.
    for (const auto& r : broker->records()) EXPECT_NE(r.logClass, "TxLogTransport");
    EXPECT_EQ(transport.state(), TZMQState::Connected);
}

TEST_F(ConnectedTransport, FacadeDisconnectClosesAndTheNextRecordConnectsAgain) {
    zorvLog::SendText("before", TxLogLevel::Error, "", "tKQZ");
    // Disconnect through the facade, then wait until the transport is `Idle`.
    zorvLog::Disconnect();
    ASSERT_TRUE(waitUntil([&] { return transport->state() == TZMQState::Idle; }, 2s));
    zorvLog::SendText("again", TxLogLevel::Error, "", "tKQZ");
    EXPECT_EQ(transport->state(), TZMQState::Connected);  // the caller waited for it
    auto again =
        broker.waitFor([](const FakeLogRecord& r) { return r.messageText == "again"; }, 3s);
    ASSERT_TRUE(again);
    // The record after the disconnect opened a new connection, so its identity differs from the
    // fixture's.
    EXPECT_NE(again->identity, identity);
    // Handed to the old connection before it closed, so not lost.
    EXPECT_TRUE(
        broker.waitFor([](const FakeLogRecord& r) { return r.messageText == "before"; }, 3s));
}

// Controls 1 and 2 must get no reply. The sentinel's reply shows that both were processed before
// it.
TEST_F(ConnectedTransport, ReadyAndHeartbeatAreNotAnswered) {
    broker.sendControl(identity, 1, {"client-7"});
    broker.sendControl(identity, 2);
    broker.sendCommand(identity, -6, {}, "sentinel");
    ASSERT_TRUE(replyTo("sentinel", -6));
    EXPECT_EQ(broker.records().size(), 2u);  // "connected" and the sentinel's reply
    EXPECT_EQ(transport->state(), TZMQState::Connected);
}

TEST(TransportLifecycle, LogCallsAfterStopAreNoOps) {
    kq::fakes::FakeLogBroker broker;
    auto transport = startInstalledTransport();
    zorvLog::Connect(broker.endpoint(), "test");
    ASSERT_TRUE(broker.waitForCount(1, 3s));
    // After the stop, the installed pointer is cleared, but the returned pointer keeps the object
    // alive in `Shutdown`.
    stopLogTransport(100ms);
    EXPECT_EQ(logTransport(), nullptr);
    EXPECT_EQ(transport->state(), TZMQState::Shutdown);
    // None of these calls may reach the broker: a facade send, a direct `Connect` and a direct
    // `Send` on the stopped transport. The final count of two records proves it.
    zorvLog::SendText("late", TxLogLevel::Error, "", "tKQZ");
    LogRecord direct;
    direct.text = "direct";
    direct.service = "test";
    transport->Connect("tcp://127.0.0.1:1", "test");
    transport->Send(direct);
    stopLogTransport();  // a second stop is harmless

    // A transport started afterwards connects to the same broker; once its "connected" record
    // is there, the broker holds that and the first one, and nothing the calls above were given.
    startInstalledTransport();
    zorvLog::Connect(broker.endpoint(), "after stop");
    ASSERT_TRUE(
        broker.waitFor([](const FakeLogRecord& r) { return r.service == "after stop"; }, 3s));
    stopLogTransport();
    const auto records = broker.records();
    // Exactly the two announcements, one from each transport.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].messageText, "connected");
    EXPECT_EQ(records[1].messageText, "connected");
}

TEST(TransportLifecycle, UnusableAddressLeavesTheThreadIdleAndTheCallerFree) {
    TxLogTransport transport;
    const auto start = std::chrono::steady_clock::now();
    // An address with no port cannot be used. `Connect` still returns at once and leaves the
    // transport `Idle`.
    transport.Connect("tcp://no port here", "test");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "the caller waited for the thread";
    EXPECT_EQ(transport.state(), TZMQState::Idle);
    kq::fakes::FakeLogBroker broker;
    LogRecord record;
    record.text = "queued while idle";
    record.service = "test";
    // The record is queued while idle and delivered after a usable address is given. It is the
    // broker's first record, so no announcement comes before it.
    transport.Send(record);
    transport.Connect(broker.endpoint(), "test");  // a new address connects again
    ASSERT_TRUE(broker.waitForCount(1, 3s));
    EXPECT_EQ(broker.records()[0].messageText, "queued while idle");
}

TEST_F(ConnectedTransport, DisconnectHandsTheNextRecordToANewTransportWithANewClientId) {
    kq::log::LogEnvironment environment;
    environment.transport = transport;
    // With `newTransport` set, a disconnect lets the next record build a fresh transport through
    // `restartLogTransport`.
    environment.newTransport = restartLogTransport;
    kq::log::installLogEnvironment(environment);
    zorvLog::SendText("before", TxLogLevel::Error, "", "tKQZ");
    const auto before =
        broker.waitFor([](const FakeLogRecord& r) { return r.messageText == "before"; }, 3s);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->clientId, transport->ClientID());

    zorvLog::Disconnect();
    // Disconnect removes the facade's transport, while `logTransport()` still returns the old one
    // until a record arrives.
    EXPECT_FALSE(zorvLog::HasTransport());
    EXPECT_EQ(logTransport(), transport) << "made by the next record";
    zorvLog::SendText("after", TxLogLevel::Error, "", "tKQZ");
    const auto after =
        broker.waitFor([](const FakeLogRecord& r) { return r.messageText == "after"; }, 3s);
    ASSERT_TRUE(after);
    const auto renewed = logTransport();
    // The record replaced the transport and stopped the old one. The new transport has its own
    // client id and connection, but the same service.
    ASSERT_NE(renewed, transport);
    EXPECT_EQ(transport->state(), TZMQState::Shutdown) << "the old transport was stopped";
    EXPECT_EQ(after->clientId, renewed->ClientID());
    EXPECT_NE(after->clientId, before->clientId);
    EXPECT_NE(after->identity, before->identity);  // a connection of its own
    EXPECT_EQ(after->service, "test");
    EXPECT_EQ(zorvLog::GetClientID(), renewed->ClientID());
}

TEST_F(ConnectedTransport, DebugModeKeepsTheQueuedTextsWhileOn) {
    // The captured texts are cleared first. "unseen" is sent before debug mode is on and "off
    // again" after it is off, so only "one" and "two" are kept.
    clearZorvLog();
    zorvLog::SendText("unseen", TxLogLevel::Error, "", "tKQZ");
    setZorvDebugMode(true);
    zorvLog::SendText("one", TxLogLevel::Error, "", "tKQZ");
    zorvLog::SendText("two", TxLogLevel::Error, "", "tKQZ");
    setZorvDebugMode(false);
    zorvLog::SendText("off again", TxLogLevel::Error, "", "tKQZ");
    EXPECT_EQ(ZorvLog(), (std::vector<std::string>{"one", "two"}));
    clearZorvLog();
    EXPECT_TRUE(ZorvLog().empty());
}

}  // namespace
