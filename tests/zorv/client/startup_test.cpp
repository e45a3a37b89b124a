/*
 * Follows the one process-wide logging client through its lifetime. The tests cover startup
 * through an installed environment and its configuration loader, and the Warning floor before
 * Init. They then check the switch to Info after Init, an Init made with the global switch off,
 * and the stopped state.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/zorv/client/capture_sink.h"
#include "tests/zorv/client/only_transport.h"
#include "zorv/client/log_environment.h"
#include "zorv/client/tlogcfg.h"
#include "zorv/client/tlogtest.h"
#include "zorv/client/zorvlog.h"

using kq::log::logConfig;
using kq::log::loggingStopped;
using kq::log::startLoggingClient;
using kq::log::stopLoggingClient;

// The process-wide start state; the tests run in declaration order and the last one stops the
// logging client for good.
namespace {

TEST(LoggerStartup, FloorIsWarningUntilInitThenInfo) {
    // The configuration loader logs itself and switches a class off before any logger exists.
    int loads = 0;
    kq::log::LogEnvironment environment;
    // startLoggingClient calls the loader once, before any logger exists. Loggers can already be
    // used inside it, and StoreEntry records a "FromFile" entry that starts out disabled.
    environment.configLoader = [&](tLogCFG& store) {
        ++loads;
        zorvCFG("TJSerial").Send("loading", xNormal);
        zorvCFG("XJSONWriter").MyCFG()->setEnable(false);
        store.StoreEntry("FromFile", false, 3);
    };
    auto sink = std::make_shared<CaptureSink>();
    environment.transport = sink;
    kq::log::installLogEnvironment(environment);
    startLoggingClient();
    EXPECT_EQ(loads, 1);
    // Settings made inside the loader survive startup. "FromFile.part" shares the "FromFile"
    // entry, which is not marked auto-created because the loader stored it.
    EXPECT_FALSE(zorvCFG("XJSONWriter").Enabled());
    EXPECT_FALSE(zorvCFG("FromFile.part").Enabled());
    EXPECT_FALSE(logConfig().GetClass("FromFile").AutoCreated());
    // The loader's own message is counted even though it is below the floor.
    EXPECT_EQ(zorvCFG("TJSerial").msgcount(), 1);

    EXPECT_EQ(zorvLog::FLogLevel(), TxLogLevel::Warning);
    auto& logger = zorvCFG("tKQZ");
    // Normal, info and list records are all below the Warning floor: they are counted (msgcount 3)
    // but not sent, and no transport is created yet.
    logger.Send("normal", xNormal);
    logger.Send("info", xinfo);
    logger.Send("list", std::vector<std::string>{"a"});
    EXPECT_TRUE(sink->records().empty());
    EXPECT_EQ(logger.msgcount(), 3);
    EXPECT_FALSE(zorvLog::HasTransport());

    // The first record at or above the floor creates the transport, which connects to the default
    // broker with service "Default".
    logger.Send("warned", xWarn);
    auto records = sink->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].service, "Default");
    EXPECT_EQ(sink->connects(), std::vector<std::string>{"tcp://localhost:7337"});
    EXPECT_TRUE(zorvLog::HasTransport());

    environment.facts = [](bool) { return kq::log::LogFacts{"pc", "me", "/x", "", {"a=b"}}; };
    kq::log::installLogEnvironment(environment);
    // Init reconnects to the given host and port, sends "connected" and then the info text under
    // MASTER with service "test", and lowers the floor to Info.
    zorv().Init("logs.example", "test", 7337);
    records = sink->records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].text, "connected");
    // The info text is "!n=cpu (user)" followed by cpu, user and exe lines, then each fact line,
    // all ending in CRLF.
    EXPECT_EQ(records[2].text, "!n=pc (me)\r\ncpu=pc\r\nuser=me\r\nexe=/x\r\na=b\r\n");
    EXPECT_EQ(records[2].logClass, "MASTER");
    EXPECT_EQ(records[2].service, "test");
    EXPECT_EQ(sink->connects().back(), "tcp://logs.example:7337");
    EXPECT_EQ(zorvLog::FLogLevel(), TxLogLevel::Info);

    sink->clear();
    logger.Send("normal", xNormal);
    logger.Send("list", std::vector<std::string>{"a"});
    ASSERT_EQ(sink->records().size(), 2u);
    // Once the floor is Info the list record is sent, at level 0.
    EXPECT_EQ(sink->records()[1].level, 0);
    // An empty environment leaves the later tests without this capture sink.
    kq::log::installLogEnvironment({});
}

TEST(LoggerStartup, GlobalSwitchOffStillSendsConnectedButNoInfoText) {
    auto sink = std::make_shared<CaptureSink>();
    installOnlyTransport(sink);
    logConfig().setEnabled(false);
    // With the global switch off, Init still sends "connected", but not the info text.
    zorvCFG("Again").Init("h", "svc", 1);
    logConfig().setEnabled(true);
    auto records = sink->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "connected");
}

TEST(LoggerStartup, CallsAfterStopAreNoOps) {
    auto sink = std::make_shared<CaptureSink>();
    installOnlyTransport(sink);
    auto& logger = zorvCFG("Late");
    // Stopping is final. Sends from existing loggers, newly made loggers and the master all do
    // nothing, and they are not counted either.
    stopLoggingClient();
    installOnlyTransport(sink);  // even with a transport installed again
    logger.Send("late", xError);
    zorvCFG("LateNew").error("x");
    zorv().Send("m", xError);
    EXPECT_TRUE(sink->records().empty());
    EXPECT_EQ(logger.msgcount(), 0);
    EXPECT_TRUE(loggingStopped());
}

}  // namespace
