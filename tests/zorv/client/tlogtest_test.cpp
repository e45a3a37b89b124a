/*
 * Tests the tlogtest logger: the record each send form builds, filtering by the floor and the
 * enable switches, and registry naming. They also cover command handling, send and handler hooks,
 * Init and the info text, timers, device info and the published properties. The LoggerTest fixture
 * installs a CaptureSink transport and UI hooks that collect shown messages and quit requests,
 * resets the floor to Info and turns the global switch on. Loggers live on in the registry between
 * tests, so each test uses its own names.
 */
#include "zorv/client/tlogtest.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QtGlobal>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <stdexcept>

#include "platform/protobuf/zlib_codec.h"
#include "platform/reflection/class_properties.h"
#include "tests/zorv/client/capture_sink.h"
#include "zorv/client/log_environment.h"
#include "zorv/client/tlogcfg.h"
#include "zorv/client/zorvlog.h"

using kq::log::LogBytes;
using kq::log::logConfig;
using kq::log::LogRecord;
using kq::log::LogValue;
using kq::log::zorvOf;

namespace {

class LoggerTest : public testing::Test {
protected:
    void SetUp() override {
        sink = std::make_shared<CaptureSink>();
        environment.transport = sink;
        // Shown messages are collected so tests can compare the exact warning texts.
        environment.ui.showMessage = [this](const std::string& t) { messages.push_back(t); };
        // Counts quit requests that come from the command handling.
        environment.ui.requestQuit = [this] { ++quits; };
        install();
        // Tests lower the floor or switch logging off, so both are reset before each test.
        zorvLog::SetLogLevel(TxLogLevel::Info);
        logConfig().setEnabled(true);
    }
    // An empty environment drops this fixture's sink and hooks before the fixture's members are
    // destroyed.
    void TearDown() override { kq::log::installLogEnvironment({}); }
    // Hands `environment` to the logging client again, after a test changed a piece of it.
    void install() { kq::log::installLogEnvironment(environment); }

    kq::log::LogEnvironment environment;
    std::shared_ptr<CaptureSink> sink;
    std::vector<std::string> messages;
    std::atomic<int> quits{0};
};

// Turns record bytes into a string for comparison or for zlibInflate.
std::string text(const LogBytes& b) {
    return std::string(b.begin(), b.end());
}

// One row per send form: the expected text, level (0 info, 1 normal, 2 warning, 3 error, as the
// rows show) and data format. Format 0 carries no data, 1 carries CSV text and 3 carries
// zlib-compressed JSON.
struct SendCase {
    const char* name;
    std::function<void(tlogtest&, const QObject&)> call;
    std::string text;
    int level;
    int dataFormat;
    std::string data;  // inflated for format 3
};

// Each row builds exactly one record. Send without a level uses normal (1). An empty value is sent
// as "" or, when named, as "#EMPTY". Log picks its level by colour word: "red" gives error, "blue"
// gives warning, and any other word (even "Red") gives info. EH appends the sender's class in
// parentheses.
TEST_F(LoggerTest, EachSendFormBuildsItsRecord) {
    const SendCase cases[] = {
        {"value", [](tlogtest& l, const QObject&) { l.Send(42); }, "42", 1, 0, ""},
        {"valueError", [](tlogtest& l, const QObject&) { l.Send("boom", xError); }, "boom", 3, 0,
         ""},
        {"valueWarn", [](tlogtest& l, const QObject&) { l.Send(true, xWarn); }, "True", 2, 0, ""},
        {"valueInfo", [](tlogtest& l, const QObject&) { l.Send(1.5, xinfo); }, "1.5", 0, 0, ""},
        {"emptyValue", [](tlogtest& l, const QObject&) { l.Send(LogValue()); }, "", 1, 0, ""},
        {"named", [](tlogtest& l, const QObject&) { l.Send("Port", 7337, xNormal); }, "Port = 7337",
         1, 0, ""},
        {"namedEmpty", [](tlogtest& l, const QObject&) { l.Send("X", LogValue(), xWarn); },
         "X = #EMPTY", 2, 0, ""},
        {"object", [](tlogtest& l, const QObject& o) { l.Send("dump", o, xNormal); }, "dump", 1, 3,
         "{ \"@Class\" : \"QObject\" }"},
        {"list",
         [](tlogtest& l, const QObject&) {
             // The list text is "Files (4)". The CSV quotes the entry with a space, leaves the
             // empty entry blank, and doubles the inner quote.
             l.Send("Files", std::vector<std::string>{"a", "b c", "", "d\"e"});
         },
         "Files (4)", 0, 1, "a,\"b c\",,\"d\"\"e\""},
        {"error", [](tlogtest& l, const QObject&) { l.error("failed"); }, "failed", 3, 0, ""},
        {"errorNamed", [](tlogtest& l, const QObject&) { l.error("AO.Load", "no file"); },
         "AO.Load = no file", 3, 0, ""},
        {"errorObject", [](tlogtest& l, const QObject& o) { l.error("bad", o); }, "bad", 3, 3,
         "{ \"@Class\" : \"QObject\" }"},
        {"errorAtCallerLevel", [](tlogtest& l, const QObject&) { l.error("w", xWarn); }, "w", 2, 0,
         ""},
        {"warnNamed", [](tlogtest& l, const QObject&) { l.warn("Poll", 3); }, "Poll = 3", 2, 0, ""},
        {"info", [](tlogtest& l, const QObject&) { l.info("i"); }, "i", 0, 0, ""},
        {"vs", [](tlogtest& l, const QObject&) { l.vs("v"); }, "v", 1, 0, ""},
        {"sendBig", [](tlogtest& l, const QObject& o) { l.SendBig("big", o); }, "big", 0, 3,
         "{ \"@Class\" : \"QObject\" }"},
        {"vo", [](tlogtest& l, const QObject& o) { l.vo(&o); }, "QObject", 0, 3,
         "{ \"@Class\" : \"QObject\" }"},
        {"logRed", [](tlogtest& l, const QObject&) { l.Log("Disk", 91, "red"); }, "Disk = 91", 3, 0,
         ""},
        {"logBlue", [](tlogtest& l, const QObject&) { l.Log("Disk", 80, "blue"); }, "Disk = 80", 2,
         0, ""},
        {"logOther", [](tlogtest& l, const QObject&) { l.Log("Disk", 10, "Red"); }, "Disk = 10", 0,
         0, ""},
        {"ehWithSender",
         [](tlogtest& l, const QObject& o) { l.EH(&o, std::runtime_error("disk full")); },
         "UNHANDLED EXCEPTION disk full(QObject)", 1, 0, ""},
        {"ehWithoutSender",
         [](tlogtest& l, const QObject&) { l.EH(nullptr, std::runtime_error("lost")); },
         "UNHANDLED EXCEPTION lost", 1, 0, ""},
        {"startTimer", [](tlogtest& l, const QObject&) { l.StartTimer("load"); },
         "Timer Started [load]", 1, 0, ""},
    };
    QObject object;
    auto& logger = zorvCFG("SendTable");
    for (const auto& c : cases) {
        // Cleared before each row so records[0] is that row's only record.
        sink->clear();
        c.call(logger, object);
        auto records = sink->records();
        ASSERT_EQ(records.size(), 1u) << c.name;
        const auto& r = records[0];
        EXPECT_EQ(r.text, c.text) << c.name;
        EXPECT_EQ(r.level, c.level) << c.name;
        EXPECT_EQ(r.dataFormat, c.dataFormat) << c.name;
        EXPECT_EQ(r.logClass, "SendTable") << c.name;
        EXPECT_EQ(r.service, zorvLog::FService()) << c.name;
        if (c.dataFormat == 3) {
            // The inflated size is capped at 1 << 20 bytes (1048576).
            const auto json = kq::pb::zlibInflate(text(r.data), 1 << 20);
            ASSERT_TRUE(json) << c.name;
            EXPECT_EQ(*json, c.data) << c.name;
        } else {
            EXPECT_EQ(text(r.data), c.data) << c.name;
        }
    }
}

TEST_F(LoggerTest, FloorFiltersBelowButStillCounts) {
    zorvLog::SetLogLevel(TxLogLevel::Warning);
    auto& logger = zorvCFG("FloorCase");
    std::vector<std::pair<bool, std::string>> counted;
    // The counted hook sees every counted record. Records kept below the floor arrive with sent
    // false and empty text, as the expected list shows.
    environment.counted = [&](tlogtest& l, const LogRecord& r) {
        EXPECT_EQ(&l, &logger);
        counted.emplace_back(r.sent, r.text);
    };
    install();
    auto before = logger.msgcount();
    logger.Send("quiet", xNormal);
    logger.Send("quiet", xinfo);
    logger.Send("list", std::vector<std::string>{"a"});
    logger.Send("loud", xWarn);
    auto records = sink->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "loud");
    EXPECT_EQ(logger.msgcount() - before, 4);
    // Removed before counted, which the hook captures by reference, goes out of scope.
    environment.counted = {};
    install();
    using C = std::vector<std::pair<bool, std::string>>;
    EXPECT_EQ(counted, (C{{false, ""}, {false, ""}, {false, ""}, {true, "loud"}}));
}

TEST_F(LoggerTest, DisabledClassSendsAndCountsNothing) {
    auto& logger = zorvCFG("Silenced");
    // Disabling the entry silences the logger at once, and such records are counted neither per
    // logger nor in the global total.
    logger.MyCFG()->setEnable(false);  // after creation: takes effect at once
    auto global = ZorvGlobalMsgCount();
    logger.Send("x", xError);
    logger.error("e", "v");
    logger.Send("l", std::vector<std::string>{"a"});
    EXPECT_TRUE(sink->records().empty());
    EXPECT_EQ(logger.msgcount(), 0);
    EXPECT_EQ(ZorvGlobalMsgCount(), global);
    EXPECT_FALSE(logger.Enabled());

    // An entry disabled before its logger exists is honoured when the logger is made.
    logConfig().GetClass("MadeSilent").setEnable(false);  // before creation
    EXPECT_FALSE(zorvCFG("MadeSilent").Enabled());
}

TEST_F(LoggerTest, GlobalSwitchSilencesEveryLoggerIncludingMaster) {
    logConfig().setEnabled(false);
    zorvCFG("AnyClass").Send("x", xError);
    zorv().Send("y", xError);
    EXPECT_FALSE(zorv().Enabled());
    logConfig().setEnabled(true);
    EXPECT_TRUE(sink->records().empty());
}

// Loggers share an entry when their names match up to the first dot, with case counting.
// setEnabled on one logger writes to the shared entry, while OwnerClass keeps the full name.
TEST_F(LoggerTest, NamesSharingTheTextBeforeTheDotShareOneEntry) {
    auto& cls = zorvCFG("Shared");
    auto& sub = zorvCFG("Shared.sub");
    auto& other = zorvCFG("shared");
    EXPECT_NE(&cls, &sub);
    EXPECT_EQ(cls.MyCFG(), sub.MyCFG());
    EXPECT_NE(cls.MyCFG(), other.MyCFG());  // names are case-sensitive
    EXPECT_NE(&cls, &other);
    sub.setEnabled(false);
    EXPECT_FALSE(cls.Enabled());
    EXPECT_TRUE(other.Enabled());
    EXPECT_EQ(sub.OwnerClass(), "Shared.sub");
    EXPECT_EQ(cls.MyCFG()->OwnerClass(), "Shared");
}

TEST_F(LoggerTest, SameNameGivesSameLoggerAndObjectsUseTheirClassName) {
    QObject object;
    // A QObject whose class is not listed for per-object loggers gets the class logger named after
    // its class.
    EXPECT_EQ(&zorvCFG("QObject"), &zorvOf(object));
    EXPECT_EQ(&zorvCFG("Same"), &zorvCFG("Same"));
}

TEST_F(LoggerTest, MasterNameOutsideTheMasterMakesASecondLoggerAndWarns) {
    auto& master = zorv();
    EXPECT_EQ(master.OwnerClass(), "MASTER");
    // Asking for "MASTER" by name makes a second logger on the master's entry and records it as
    // the config's master. It also shows a warning, while zorv() keeps returning the original.
    auto& second = zorvCFG("MASTER");
    EXPECT_NE(&master, &second);
    EXPECT_EQ(master.MyCFG(), second.MyCFG());
    EXPECT_EQ(logConfig().master(), &second);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "This should never happen either");
    EXPECT_EQ(&zorv(), &master);
}

TEST_F(LoggerTest, EmptyNameIsUnboundAndWarns) {
    // An empty name yields a logger with no entry and a warning message.
    auto& logger = zorvCFG("");
    EXPECT_EQ(logger.MyCFG(), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "This should never happen");
}

TEST_F(LoggerTest, QuitInAnyCaseReachesTheQuitHook) {
    auto& logger = zorvCFG("Commands");
    for (const char* cmd : {"quit", "QUIT", "Quit"}) {
        sink->clear();
        int before = quits;
        std::string reply = "All Good";
        // Any letter case of "quit" reaches the quit hook and leaves the reply alone. It produces
        // two records: the echoed command and "Application.Terminate".
        logger.jx7CmdIn(cmd, reply);
        EXPECT_EQ(quits, before + 1) << cmd;
        EXPECT_EQ(reply, "All Good");
        auto records = sink->records();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].text, std::string("CommandIn ") + cmd);
        EXPECT_EQ(records[1].text, "Application.Terminate");
    }
    std::string reply;
    // Only the bare word quits: quits stays at the 3 from the loop.
    logger.jx7CmdIn("quit now", reply);
    EXPECT_EQ(quits, 3);
}

TEST_F(LoggerTest, TransportCommandHookReachesTheLoggerMadeLastBeforeTheTransport) {
    // Made before the fresh transport, so the command hook must not route to it.
    zorvCFG("BeforeTransport");
    install();  // a fresh transport: the next record "creates" it
    auto& last = zorvCFG("LastMadeLogger");
    last.Send("first", xNormal);
    std::string reply = "All Good";
    // The command is logged by LastMadeLogger, the logger whose first send created the transport.
    zorvLog::RunJx7Cmd("Init", reply);
    auto records = sink->records();
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[1].text, "CommandIn Init");
    EXPECT_EQ(records[1].logClass, "LastMadeLogger");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].text, last.getInfoStr());  // "init" in any case resends the info text
    EXPECT_EQ(reply, "All Good");
    EXPECT_EQ(quits, 0);
}

// A transport that cannot connect.
struct FailingSink : CaptureSink {
    // Throws for any broker name containing "bad", so a chosen host can fail to connect.
    void Connect(const std::string& broker, const std::string& service) override {
        if (broker.find("bad") != std::string::npos) throw std::runtime_error("no route");
        CaptureSink::Connect(broker, service);
    }
};

TEST_F(LoggerTest, InitFailureIsShownAndLeavesTheFloor) {
    environment.transport = std::make_shared<FailingSink>();
    install();
    zorvLog::SetLogLevel(TxLogLevel::Warning);
    // The failure's text follows "Zorv init failed ", and because Init did not finish the floor
    // stays at Warning.
    zorvCFG("InitFails").Init("bad.host", "test", 7337);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Zorv init failed no route");
    EXPECT_EQ(zorvLog::FLogLevel(), TxLogLevel::Warning);
}

TEST_F(LoggerTest, InfoTextIsBuiltFromFactsOnceAndPublished) {
    int calls = 0;
    // withFacts decides whether the extra lines are included; the expected text shows they are for
    // this logger.
    environment.facts = [&](bool withFacts) {
        ++calls;
        kq::log::LogFacts f{"box1", "ann", "/opt/kq/kq3", "10.0.0.5", {}};
        if (withFacts) f.lines = {"os=Linux", "ram=8"};
        return f;
    };
    install();
    auto& logger = zorvCFG("InfoText");
    std::string expected =
        "!n=box1 (ann)\r\ncpu=box1\r\nuser=ann\r\nexe=/opt/kq/kq3\r\nos=Linux\r\nram=8\r\n";
    EXPECT_EQ(logger.getInfoStr(), expected);
    EXPECT_EQ(logger.getInfoStr(), expected);
    // The text is built once and reused, so the facts function runs a single time.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(zorvLog::LoggerInfoStr(), expected);
    // getcpu returns the machine name in upper case.
    EXPECT_EQ(logger.getcpu(), "BOX1");

    auto& bare = zorvCFG("InfoTextNoFacts");
    bare.setNoInfo(true);
    // With noInfo set, the text keeps the four name lines but drops the fact lines.
    EXPECT_EQ(bare.getInfoStr(), "!n=box1 (ann)\r\ncpu=box1\r\nuser=ann\r\nexe=/opt/kq/kq3\r\n");
    environment.facts = {};
    install();
    // Without a facts function the fields are empty but the layout stays the same.
    EXPECT_EQ(zorvCFG("InfoTextEmpty").getInfoStr(), "!n= ()\r\ncpu=\r\nuser=\r\nexe=\r\n");
}

TEST_F(LoggerTest, InitConnectsLowersFloorAndSendsInfoSecond) {
    zorvLog::SetLogLevel(TxLogLevel::Warning);
    auto& logger = zorvCFG("InitCase");
    logger.Init("broker.example", "test", 7400);
    auto records = sink->records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, "connected");
    // "connected" goes out at error level with format -1 and no class, so it passes any floor.
    EXPECT_EQ(records[0].level, 3);
    EXPECT_EQ(records[0].dataFormat, -1);
    EXPECT_EQ(records[0].service, "test");
    EXPECT_EQ(records[0].logClass, "");
    EXPECT_EQ(records[1].text, logger.getInfoStr());
    EXPECT_EQ(records[1].level, 1);
    // The info text follows at normal level under the logger that called Init.
    EXPECT_EQ(records[1].logClass, "InitCase");
    EXPECT_EQ(zorvLog::FLogLevel(), TxLogLevel::Info);
    EXPECT_EQ(logger.LogURI(), "tcp://broker.example:7400");
    EXPECT_EQ(sink->connects().back(), "tcp://broker.example:7400");
}

struct SentCase {
    TLevel level;
    const char* word;
};

TEST_F(LoggerTest, AfterSendHookGivesLevelWordsToBothHandlers) {
    auto& installer = zorvCFG("SentInstaller");
    std::vector<std::string> full, simple;
    // Hooks set through one logger fire for records from any logger. The full handler also gets
    // the service, format and data size.
    installer.setOnLogSent([&](const std::string& m, const std::string& w, const std::string& svc,
                               int format, const LogBytes& data) {
        full.push_back(m + "|" + w + "|" + svc + "|" + std::to_string(format) + "|" +
                       std::to_string(data.size()));
    });
    installer.setOnLogSentSimples(
        [&](const std::string& m, const std::string& w) { simple.push_back(m + "|" + w); });
    const SentCase cases[] = {
        {xinfo, "Info"}, {xNormal, ""}, {xWarn, "Warning"}, {xError, "Error"}};
    auto& other = zorvCFG("SentOther");  // any logger's records reach the hook
    for (const auto& c : cases) {
        full.clear();
        simple.clear();
        other.Send("m", c.level);
        std::string service = zorvLog::FService();
        EXPECT_EQ(full,
                  std::vector<std::string>{"m|" + std::string(c.word) + "|" + service + "|0|0"})
            << c.word;
        EXPECT_EQ(simple, std::vector<std::string>{"m|" + std::string(c.word)}) << c.word;
    }
    full.clear();
    other.Send("list", std::vector<std::string>{"a", "b"});
    // A list record is Info with format 1 and 3 bytes of data ("a,b").
    EXPECT_EQ(full, std::vector<std::string>{"list (2)|Info|" + zorvLog::FService() + "|1|3"});
    // Cleared because both handlers capture locals of this test.
    zorvLog::setOnSend({});
}

TEST_F(LoggerTest, ThrowingSentHandlerIsLoggedOnceAndSendingGoesOn) {
    auto& installer = zorvCFG("SentThrows");
    int calls = 0;
    // Each failure is logged once as "gsent = " plus the exception text, at error level under
    // class "tlogtest". That record does not call the handler again, so calls stays at 2.
    installer.setOnLogSentSimples([&](const std::string&, const std::string&) {
        ++calls;
        throw std::runtime_error("handler broke");
    });
    auto& logger = zorvCFG("SentVictim");
    logger.Send("first", xWarn);
    logger.Send("second", xWarn);
    // The throwing handler captures a local, so it is removed before the test ends.
    zorvLog::setOnSend({});
    auto records = sink->records();
    ASSERT_EQ(records.size(), 4u);  // each record, then its handler's failure, no recursion
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(records[0].text, "first");
    EXPECT_EQ(records[1].text, "gsent = handler broke");
    EXPECT_EQ(records[1].level, 3);
    EXPECT_EQ(records[1].logClass, "tlogtest");
    EXPECT_EQ(records[2].text, "second");
    EXPECT_EQ(records[3].text, "gsent = handler broke");
}

struct AppLogCase {
    TLevel level;
    const char* word;
};

TEST_F(LoggerTest, MasterHandlersReachEveryRegisteredLoggerAndCarryLevelWords) {
    auto& a = zorvCFG("HandlerA");
    auto& b = zorvCFG("HandlerB");
    std::vector<std::string> appLogged, ehSeen;
    // A handler set on a class logger stays with that logger, so b does not see it.
    zorvCFG("HandlerA").setOnAppLog([](const LogValue&, const std::string&) {});
    EXPECT_FALSE(b.onAppLog()) << "a class logger's handler stays its own";

    // Handlers set on the master reach every registered logger.
    zorv().setOnAppLog([&](const LogValue& v, const std::string& w) {
        appLogged.push_back(v.toText() + "|" + w);
    });
    zorv().setOnEH([&](const QObject* sender, const std::exception& e) {
        ehSeen.push_back(std::string(e.what()) + (sender ? "|sender" : ""));
    });
    EXPECT_TRUE(a.onAppLog() && b.onAppLog() && a.onEH() && b.onEH());

    const AppLogCase cases[] = {
        {xNormal, ""}, {xError, "Error"}, {xWarn, "Warning"}, {xinfo, "Info"}};
    for (const auto& c : cases) b.AppLog("v", c.level);
    EXPECT_EQ(appLogged, (std::vector<std::string>{"v|", "v|Error", "v|Warning", "v|Info"}));

    QObject sender;
    a.EH(&sender, std::runtime_error("boom"));
    EXPECT_EQ(ehSeen, std::vector<std::string>{"boom|sender"});
    // The entry is shared by name, so disabling it stops a's EH from sending or calling the
    // handler.
    a.MyCFG()->setEnable(false);  // a disabled logger neither sends nor passes it on
    a.EH(&sender, std::runtime_error("quiet"));
    EXPECT_EQ(ehSeen.size(), 1u);
    // Re-enables the entry so later users of "HandlerA" are not left silenced.
    a.setEnabled(true);
    // Both master handlers capture locals, so they are cleared here.
    zorv().setOnAppLog({});
    zorv().setOnEH({});
}

TEST_F(LoggerTest, EndTimerGivesWholeCountsSinceTheStart) {
    auto& logger = zorvCFG("Timers");
    // TDateTime counts days, so 90.5 / 86400 puts the start 90.5 seconds back. That gives about
    // 90500 ms, 90 whole seconds and 1 whole minute.
    logger.setDefaultTimer(TDateTime(TDateTime::now().days - 90.5 / 86400.0));
    logger.EndTimer("load");
    auto records = sink->records();
    ASSERT_EQ(records.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        records[0].text, m, std::regex(R"(TIMER ENDED \[load\] ms: (\d+)\.00 s: 90\.00 m: 1\.00)")))
        << records[0].text;
    long ms = std::stol(m[1]);
    // 90499 allows for rounding; 95000 leaves room for a slow run.
    EXPECT_GE(ms, 90499);
    EXPECT_LT(ms, 95000);
}

TEST_F(LoggerTest, LogIsNeitherCountedNorSentBelowTheFloorAndWritesTheDebugLog) {
    // Static because a capture-less lambda is needed to serve as Qt's plain function-pointer
    // message handler.
    static std::vector<std::string> debugLines;
    debugLines.clear();
    auto previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            debugLines.push_back(m.toStdString());
        });
    auto& logger = zorvCFG("LogForm");
    zorvLog::SetLogLevel(TxLogLevel::Warning);
    // "green" maps to info, below the Warning floor. The red record is sent but Log records are
    // not counted, so msgcount stays 0.
    logger.Log("Temp", 20, "green");  // Info: below the floor
    logger.Log("Temp", 99, "red");
    logger.setLogtoserver(false);
    logger.setLogtodebug(true);
    // With server logging off and debug logging on, the record goes to the Qt debug log as "Temp
    // 5" and not to the sink.
    logger.Log("Temp", 5, "red");
    qInstallMessageHandler(previous);
    auto records = sink->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "Temp = 99");
    EXPECT_EQ(logger.msgcount(), 0);
    EXPECT_EQ(debugLines, std::vector<std::string>{"Temp 5"});
}

TEST_F(LoggerTest, RunClientLooksBesideTheExecutableAndStartsNothing) {
    // /proc/self/exe gives the running test's path on Linux; any leftover file is removed first.
    auto beside = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "zorv.exe";
    std::filesystem::remove(beside);
    zorv().RunClient();
    EXPECT_EQ(messages, std::vector<std::string>{"Cannot find client"});
    std::ofstream(beside) << "viewer";
    // With the file present no message is shown; the test name says nothing is started.
    zorv().RunClient();
    std::filesystem::remove(beside);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(LoggerTest, DeviceInfoNewInfoAndOwnership) {
    environment.facts = [](bool) { return kq::log::LogFacts{"box1", "ann", "/x", "", {}}; };
    install();
    auto& logger = zorvCFG("QObject.mine");
    const std::string deviceInfo = logger.GetDeviceInfo();
    // The device info starts with "Ver:  " and the user name, and SendDeviceInfo sends it
    // unchanged.
    EXPECT_EQ(deviceInfo.rfind("Ver:  ann ", 0), 0u) << deviceInfo;
    logger.SendDeviceInfo();
    int refreshes = 0;
    environment.factsJson = [&]() -> std::string {
        // The second refresh throws, so the next NewInfo sends the exception text at error level
        // instead of the facts.
        if (++refreshes == 2) throw std::runtime_error("no facts");
        return "{\"os\":\"Linux\"}";
    };
    install();
    logger.NewInfo();
    logger.NewInfo();
    environment.factsJson = {};
    environment.facts = {};
    install();
    auto records = sink->records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].text, deviceInfo);
    EXPECT_EQ(records[1].text, "{\"os\":\"Linux\"}");
    EXPECT_EQ(records[1].level, 1);
    EXPECT_EQ(records[2].text, "no facts");
    EXPECT_EQ(records[2].level, 3);

    QObject object;
    // isMine compares the object's class with the entry name, ignoring case; the whole name must
    // match.
    EXPECT_TRUE(logger.isMine(object));  // by the entry's name, "QObject"
    EXPECT_FALSE(zorvCFG("qobjectx").isMine(object));
    EXPECT_TRUE(zorvCFG("qobject").isMine(object));  // letter case ignored
}

TEST_F(LoggerTest, PublishedPropertiesInOrderWithoutQtOnes) {
    // Qt's own properties are left out, and the listed order is the declaration order.
    const auto& props = kq::refl::propertiesOf(tlogtest::staticMetaObject);
    std::vector<std::string> names, readOnly;
    for (const auto* p : props.published()) {
        names.push_back(p->name());
        if (p->isReadOnly()) readOnly.push_back(p->name());
    }
    std::string joined;
    for (const auto& name : names) joined += (joined.empty() ? "" : " ") + name;
    EXPECT_EQ(joined,
              "KeepMessages EnableWatches server service watches Enabled logtoserver loglocal "
              "logtodebug LogURI cpu Dev isDev OwnerClass ownerObject OwnerIndex ownerName "
              "msgcount MyCFG IPs InfoStr EnableST EnableFullSTSend Clientid Connected State "
              "AppVer noInfo");
    EXPECT_EQ(readOnly, (std::vector<std::string>{"cpu", "isDev", "ownerObject", "MyCFG",
                                                  "Clientid", "Connected", "State", "AppVer"}));
    EXPECT_EQ(props.find("ownerObject")->kind(), kq::refl::PropertyKind::Class);
    EXPECT_EQ(props.find("MyCFG")->kind(), kq::refl::PropertyKind::Class);
    EXPECT_TRUE(props.find("OwnerClass")->hasAttribute("TW"));
    EXPECT_FALSE(props.find("server")->hasAttribute("TW"));
    EXPECT_EQ(props.find("msgcount")->kind(), kq::refl::PropertyKind::Int64);
    EXPECT_EQ(props.find("Dev")->kind(), kq::refl::PropertyKind::StringList);

    // Written through the adapter, OwnerClass rebinds the logger to the entry of the new name.
    auto& logger = zorvCFG("Renamed");
    // Writing OwnerClass through the adapter binds the logger to the entry for the text before the
    // dot. The registry keeps the old key, and records carry the full new name.
    ASSERT_EQ(props.find("OwnerClass")->write(logger, std::string("Target.part")),
              kq::refl::SetStatus::Ok);
    EXPECT_EQ(logger.MyCFG(), &logConfig().GetClass("Target"));
    EXPECT_EQ(&zorvCFG("Renamed"), &logger);  // the registry keeps its key
    logger.Send("x", xWarn);
    EXPECT_EQ(sink->records().back().logClass, "Target.part");
    EXPECT_EQ(std::get<bool>(props.find("logtoserver")->read(logger)), true);
    // Dev reads back as three entries on a logger that never set it.
    EXPECT_EQ(std::get<std::vector<std::string>>(props.find("Dev")->read(logger)).size(), 3u);
}

// Making a logger changes nothing outside the registry: a transport-creation hook set by someone
// else stays in place. Last in the file, since it takes the registry's hook out.
TEST_F(LoggerTest, MakingALoggerLeavesTheFacadeHooksAlone) {
    zorvCFG("MadeBeforeTheHook");
    int creations = 0;
    // Set after the first logger exists; making the next logger must not replace it.
    zorvLog::setOnLoggerCreate([&](kq::log::LogTransportSink*) { ++creations; });
    zorvCFG("MadeAfterTheHook");
    install();  // a fresh transport: the next record "creates" it
    // The fresh transport is created by this first record, which fires the hook once.
    zorvLog::SendText("first", TxLogLevel::Error, "", "C");
    EXPECT_EQ(creations, 1);
    // Cleared because the hook captures a local.
    zorvLog::setOnLoggerCreate({});
}

}  // namespace
