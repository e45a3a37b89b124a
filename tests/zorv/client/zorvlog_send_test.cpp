/*
 * Checks the static zorvLog send functions. It covers how each value kind becomes record text,
 * level and data, the US-style directives of FormatUS, and the records for method entry and exit.
 * It also covers the in-memory copy of sent texts and what Disconnect does to the transport and
 * the client id. Most tests install a CaptureSink with installOnlyTransport and run a table of
 * calls. Each call's captured record and returned LogRecord are both compared. Tests that install
 * a transport install an empty environment before they end.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/zorv/client/capture_sink.h"
#include "tests/zorv/client/only_transport.h"
#include "zorv/client/log_environment.h"
#include "zorv/client/log_format.h"
#include "zorv/client/tlogtest.h"
#include "zorv/client/zorvlog.h"

using kq::log::FormatUS;
using kq::log::kMaxZorvMem;
using kq::log::LogRecord;
using kq::log::LogTransportSink;
using kq::log::LogValue;

namespace {

// sent says whether a record must reach the sink; dataFormat and data describe attached bytes,
// with 2 used for a memory dump.
struct FacadeCase {
    const char* name;
    std::function<LogRecord()> call;
    bool sent;
    std::string text;
    int dataFormat;
    std::string data;
};

// Three bytes with a zero in the middle, so the data is compared by length rather than as a C
// string.
const char kBytes[] = "a\0c";

TEST(FacadeSendForms, EachValueKindBuildsItsRecord) {
    auto sink = std::make_shared<CaptureSink>();
    installOnlyTransport(sink);
    // FYI is the floor: FYI sends pass, and Info sends, which are below it, are dropped.
    zorvLog::SetLogLevel(TxLogLevel::FYI);
    const auto fyi = TxLogLevel::FYI;
    const FacadeCase cases[] = {
        {"integer", [&] { return zorvLog::SendInteger("Port", 7337, fyi, "", "C"); }, true,
         "Port = 7337", 0, ""},
        {"negativeInteger", [&] { return zorvLog::SendInteger("T", -40, fyi, "", "C"); }, true,
         "T = -40", 0, ""},
        {"true", [&] { return zorvLog::SendBoolean("On", true, fyi, "", "C"); }, true, "On = True",
         0, ""},
        {"false", [&] { return zorvLog::SendBoolean("On", false, fyi, "", "C"); }, true,
         "On = False", 0, ""},
        {"double", [&] { return zorvLog::SendDouble("Ratio", 2.5, fyi, "", "C"); }, true,
         "Ratio = 2.5", 0, ""},
        {"doubleTenth", [&] { return zorvLog::SendDouble("R", 0.1, fyi, "", "C"); }, true,
         "R = 0.1", 0, ""},
        {"doubleHuge", [&] { return zorvLog::SendDouble("R", 1e20, fyi, "", "C"); }, true,
         "R = 1E20", 0, ""},
        {"format",
         [&] {
             return zorvLog::SendFormat("%d items, %s", {3, "ok"}, fyi, "", "C");
         },
         true, "3 items, ok", 0, ""},
        {"formatBad", [&] { return zorvLog::SendFormat("%d of", {"abc"}, fyi, "", "C"); }, true,
         "%d of", 0, ""},
        {"memory", [&] { return zorvLog::SendMemory("buf", kBytes, 3, fyi, "", "C"); }, true, "buf",
         2, std::string(kBytes, 3)},
        {"memoryNoAddress", [&] { return zorvLog::SendMemory("buf", nullptr, 3, fyi, "", "C"); },
         false, "", 0, ""},
        {"memoryNoSize", [&] { return zorvLog::SendMemory("buf", kBytes, 0, fyi, "", "C"); }, false,
         "", 0, ""},
        {"belowFloor", [&] { return zorvLog::SendInteger("n", 1, TxLogLevel::Info, "", "C"); },
         false, "", 0, ""},
        {"formatBelowFloor",
         [&] { return zorvLog::SendFormat("%d", {1}, TxLogLevel::Info, "", "C"); }, false, "", 0,
         ""},
    };
    for (const auto& c : cases) {
        sink->clear();
        // A format that does not match its arguments still sends, with the format string itself as
        // the text.
        LogRecord returned = c.call();
        auto records = sink->records();
        EXPECT_EQ(returned.sent, c.sent) << c.name;
        // A refused call returns sent=false and leaves the sink empty: no address, zero size, or a
        // level under the floor.
        ASSERT_EQ(records.size(), c.sent ? 1u : 0u) << c.name;
        if (!c.sent) continue;
        EXPECT_EQ(records[0].text, c.text) << c.name;
        // FYI is recorded as level 1.
        EXPECT_EQ(records[0].level, 1) << c.name;
        EXPECT_EQ(records[0].dataFormat, c.dataFormat) << c.name;
        // The bytes are compared as a string of the exact length, embedded zero included.
        EXPECT_EQ(std::string(records[0].data.begin(), records[0].data.end()), c.data) << c.name;
        EXPECT_EQ(records[0].logClass, "C") << c.name;
        EXPECT_EQ(returned.text, c.text) << c.name;
    }
    kq::log::installLogEnvironment({});
}

struct FormatCase {
    const char* format;
    std::vector<LogValue> args;
    const char* expected;  // nullptr: refused
};

TEST(FacadeSendForms, FormatDirectivesUseUsNumbersAndRefuseMismatches) {
    const FormatCase cases[] = {
        {"%.3f", {2.0}, "2.000"},
        {"%f", {3}, "3.00"},  // an integer widens to a float directive
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%n", {-1234.5}, "-1,234.50"},
        {"%.0n", {999.0}, "999"},
        {"%x", {255}, "FF"},
        {"%.4x", {255}, "00FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%u", {-1}, "4294967295"},
        {"%.4d", {-7}, "-0007"},
        {"[%5d|%-5d]", {42, 42}, "[   42|42   ]"},
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%.3e", {0.00012}, "1.20E-004"},
        {"%g", {0.5}, "0.5"},
        {"%.2s", {"abc"}, "ab"},
        {"%s=%s", {"a", true}, "a=True"},
        {"100%%", {}, "100%"},
        {"%d", {1.5}, nullptr},
        {"%f", {"x"}, nullptr},
        {"%s %s", {"one"}, nullptr},
        {"%z", {1}, nullptr},
        {"tail %", {}, nullptr},
    };
    // Numbers follow US style: %n groups thousands with commas, %x is upper case and shows -1 as
    // 32 bits, %u reads -1 as unsigned, and %e uses three exponent digits. FormatUS refuses an
    // integer directive given a float, a float directive given text, too few arguments, an unknown
    // directive, and a lone % at the end.
    for (const auto& c : cases) {
        std::string out;
        bool ok = FormatUS(c.format, c.args, out);
        EXPECT_EQ(ok, c.expected != nullptr) << c.format;
        // The text is compared only when formatting succeeded.
        if (ok && c.expected) {
            EXPECT_EQ(out, c.expected) << c.format;
        }
    }
}

struct MethodCase {
    const char* name;
    std::function<LogRecord()> call;
    std::string text;
    int level;
    std::string service;
};

TEST(FacadeMethodRecords, EntryAndExitAtLevelsFourAndFiveWhateverTheFloor) {
    auto sink = std::make_shared<CaptureSink>();
    installOnlyTransport(sink);
    zorvLog::SetLogLevel(TxLogLevel::Error);  // not consulted
    QObject plain;
    QObject named;
    named.setObjectName("poller");
    const MethodCase cases[] = {
        {"enter", [] { return zorvLog::EnterMethod("Load"); }, "Load", 4, zorvLog::FService()},
        {"enterObject", [&] { return zorvLog::EnterMethod(&plain, "Load"); }, "QObject.Load", 4,
         zorvLog::FService()},
        {"enterNamed", [&] { return zorvLog::EnterMethod(&named, "Load", "svc"); },
         "QObject(poller).Load", 4, "svc"},
        {"enterNoObject", [] { return zorvLog::EnterMethod(nullptr, "Load"); }, "Load", 4,
         zorvLog::FService()},
        {"exit", [] { return zorvLog::ExitMethod("Load", "svc"); }, "Load", 5, "svc"},
        {"exitObject", [&] { return zorvLog::ExitMethod(&plain, "Save"); }, "QObject.Save", 5,
         zorvLog::FService()},
        {"exitNamed", [&] { return zorvLog::ExitMethod(&named, "Save"); }, "QObject(poller).Save",
         5, zorvLog::FService()},
    };
    // Entry records are level 4 and exit records level 5. An object prefixes its class name, with
    // objectName in parentheses when set, and nullptr adds nothing. The service is FService()
    // unless one is given.
    for (const auto& c : cases) {
        sink->clear();
        const LogRecord returned = c.call();
        const auto records = sink->records();
        ASSERT_EQ(records.size(), 1u) << c.name;
        EXPECT_EQ(records[0].text, c.text) << c.name;
        EXPECT_EQ(records[0].level, c.level) << c.name;
        EXPECT_EQ(records[0].dataFormat, 0) << c.name;
        // Method records carry an empty log class.
        EXPECT_EQ(records[0].logClass, "") << c.name;
        EXPECT_EQ(records[0].service, c.service) << c.name;
        EXPECT_EQ(returned.text, c.text) << c.name;
    }
    // Leaves the floor at Warning for later tests.
    zorvLog::SetLogLevel(TxLogLevel::Warning);
    kq::log::installLogEnvironment({});
}

TEST(FacadeDebugTexts, SentTextsAreKeptWhileSwitchedOnUpToTheBound) {
    kq::log::installLogEnvironment({});  // records go nowhere; the texts are kept all the same
    EXPECT_FALSE(zorvLogMem());
    // Sent before keeping is switched on, so it is not in zorvMem.
    zorvLog::Send("before", TxLogLevel::Error, "", 0, {}, "C");
    setZorvLogMem(true);
    zorvLog::Send("one", TxLogLevel::Error, "", 0, {}, "C");
    zorvLog::SendText("two", TxLogLevel::Error, "", "C");
    zorvLog::SendText("filtered", TxLogLevel::Info, "", "C");  // not sent: not kept
    setZorvLogMem(false);
    // Sent after keeping is switched off, so only "one" and "two" remain.
    zorvLog::Send("after", TxLogLevel::Error, "", 0, {}, "C");
    EXPECT_EQ(zorvMem(), (std::vector<std::string>{"one", "two"}));

    // Cleared so the bound check starts from an empty list.
    clearZorvMem();
    setZorvLogMem(true);
    // kMaxZorvMem+2 sends push out the two oldest, "0" and "1", so the list starts at "2" and ends
    // at kMaxZorvMem+1.
    for (std::size_t i = 0; i < kMaxZorvMem + 2; ++i)
        zorvLog::Send(std::to_string(i), TxLogLevel::Error, "", 0, {}, "C");
    setZorvLogMem(false);
    const auto kept = zorvMem();
    ASSERT_EQ(kept.size(), kMaxZorvMem);
    EXPECT_EQ(kept.front(), "2");
    EXPECT_EQ(kept.back(), std::to_string(kMaxZorvMem + 1));
    clearZorvMem();
}

// A transport with its own client id that counts its disconnects.
class NumberedSink : public CaptureSink {
public:
    // id becomes the client id that zorvLog reports while this sink is the transport.
    explicit NumberedSink(double id) : id_(id) {}
    double ClientID() const override { return id_; }
    void Disconnect() override { ++disconnects; }
    int disconnects = 0;

private:
    double id_;
};

TEST(FacadeDisconnect, TheNextRecordGoesToANewTransportWithANewClientId) {
    auto first = std::make_shared<NumberedSink>(1);
    std::vector<std::shared_ptr<NumberedSink>> made;
    int creations = 0;
    // Runs once for each transport taken into use: once for the installed one at Connect, and
    // again for each one made after a Disconnect.
    zorvLog::setOnLoggerCreate([&](LogTransportSink*) { ++creations; });
    kq::log::LogEnvironment environment;
    environment.transport = first;
    // Each new transport gets its id from how many were made before it: 2, then 3, and so on.
    environment.newTransport = [&] {
        made.push_back(std::make_shared<NumberedSink>(2.0 + static_cast<double>(made.size())));
        return made.back();
    };
    kq::log::installLogEnvironment(environment);
    zorvLog::Connect("tcp://broker.example:7400", "test");
    // After Connect, the installed transport's id, 1, is reported.
    EXPECT_EQ(zorvLog::GetClientID(), 1);
    EXPECT_TRUE(zorvLog::HasTransport());
    EXPECT_EQ(creations, 1);

    zorvLog::Disconnect();
    EXPECT_EQ(first->disconnects, 1);
    EXPECT_FALSE(zorvLog::HasTransport());
    // Without a transport the client id reads 0.
    EXPECT_EQ(zorvLog::GetClientID(), 0);
    EXPECT_TRUE(made.empty()) << "made by the next record, not before";

    zorvLog::SendText("after", TxLogLevel::Error, "", "C");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(zorvLog::GetClientID(), 2);
    EXPECT_EQ(creations, 2);
    // The new transport connects to the address given to Connect, which is remembered across
    // Disconnect.
    EXPECT_EQ(made[0]->connects(), std::vector<std::string>{"tcp://broker.example:7400"});
    ASSERT_EQ(made[0]->records().size(), 1u);
    EXPECT_EQ(made[0]->records()[0].text, "after");
    EXPECT_EQ(first->records().size(), 1u);  // the "connected" record only
    zorvLog::SendText("again", TxLogLevel::Error, "", "C");
    // Later records reuse that transport, so no third one is made.
    EXPECT_EQ(made.size(), 1u);

    // The logger's disConnect does the same, and also forgets its info text and falls silent.
    auto& logger = zorvCFG("Disconnecting");
    logger.setInfoStr("cached");
    // disConnect disconnects the current transport, made[0], and disables this logger.
    logger.disConnect();
    EXPECT_EQ(made[0]->disconnects, 1);
    EXPECT_FALSE(logger.Enabled());
    EXPECT_NE(logger.getInfoStr(), "cached");
    // Re-enabled so the next record makes transport 3, whose id the logger then reports.
    logger.setEnabled(true);
    zorvLog::SendText("third", TxLogLevel::Error, "", "C");
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(logger.Clientid(), 3);
    EXPECT_TRUE(logger.Connected());

    // Without a maker the same transport connects again with the next record.
    auto only = std::make_shared<NumberedSink>(9);
    // installOnlyTransport supplies no maker, so after Disconnect the same sink has to serve
    // again.
    installOnlyTransport(only);
    zorvLog::SendText("x", TxLogLevel::Error, "", "C");
    zorvLog::Disconnect();
    zorvLog::SendText("y", TxLogLevel::Error, "", "C");
    EXPECT_EQ(only->disconnects, 1);
    // Both "x" and "y" reach the one sink, "y" after it has connected again.
    EXPECT_EQ(only->records().size(), 2u);
    EXPECT_EQ(zorvLog::GetClientID(), 9);
    // Clears the creation hook, whose lambda refers to this test's locals.
    zorvLog::setOnLoggerCreate({});
    kq::log::installLogEnvironment({});
}

}  // namespace
