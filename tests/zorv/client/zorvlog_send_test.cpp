#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/zorv/client/capture_sink.h"
#include "tests/zorv/client/only_transport.h"
#include "zorv/client/log_environment.h"
#include "zorv/client/log_format.h"
#include "zorv/client/zorvlog.h"

namespace {

struct FacadeCase {
    const char* name;
    std::function<LogRecord()> call;
    bool sent;
    std::string text;
    int dataFormat;
    std::string data;
};

const char kBytes[] = "a\0c";

TEST(FacadeSendForms, EachValueKindBuildsItsRecord) {
    auto sink = std::make_shared<CaptureSink>();
    installOnlyTransport(sink);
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
        LogRecord returned = c.call();
        auto records = sink->records();
        EXPECT_EQ(returned.sent, c.sent) << c.name;
        ASSERT_EQ(records.size(), c.sent ? 1u : 0u) << c.name;
        if (!c.sent) continue;
        EXPECT_EQ(records[0].text, c.text) << c.name;
        EXPECT_EQ(records[0].level, 1) << c.name;
        EXPECT_EQ(records[0].dataFormat, c.dataFormat) << c.name;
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
    for (const auto& c : cases) {
        std::string out;
        bool ok = FormatUS(c.format, c.args, out);
        EXPECT_EQ(ok, c.expected != nullptr) << c.format;
        if (ok && c.expected) {
            EXPECT_EQ(out, c.expected) << c.format;
        }
    }
}

}  // namespace
