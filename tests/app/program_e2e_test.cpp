// The real program, copied into a temporary folder, against the fake device and the fake log
// broker on loopback. The program takes the device from the settings file the test writes and
// the broker from KQ3_LOG_BROKER; the test closes it with the log viewer's "quit" command (or
// SIGTERM, which the program handles like closing its main window).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "fakes/fake_log_broker.h"
#include "fakes/fake_log_broker_wire.h"
#include "fakes/fake_switch_device.h"
#include "fakes/silent_resolver.h"
#include "support/thread_names.h"
#include "support/wait_until.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using kq::apptest::ChildProcess;
using kq::apptest::readFile;

constexpr int32_t kTextCommand = -4;  // the log viewer's text command, zlib-compressed
constexpr auto kStartBound = 30s;     // start-up under the sanitizers on a busy machine
constexpr auto kExitBound = 5s;       // "within a few seconds" of the close

// The signal is set to be ignored in the running process `pid` (its /proc status says so).
bool ignores(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigIgn:", 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (sig - 1)) & 1u;
    }
    return false;
}

long long msSince(Clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kq3switch-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        exe_ = dir_ / "kq3switch";
        fs::copy_file(KQ3SWITCH_EXE, exe_);
        ASSERT_TRUE(device_.start(0));
        broker_ = std::make_unique<kq::fakes::FakeLogBroker>(0);
    }

    void TearDown() override {
        child_.reset();  // kills a program a failed test left running
        broker_.reset();
        device_.stop();
        if (!HasFailure())
            fs::remove_all(dir_);
        else
            std::cerr << "kept the program's folder: " << dir_ << "\n";
    }

    void writeSettings(const std::string& host = "127.0.0.1") {
        fs::create_directories(dir_ / "CFG");
        std::ofstream(dir_ / "CFG" / "(tKQZCFG).json")
            << R"({"host":")" << host << R"(","port":)" << device_.port()
            << R"(,"EnablePolling":true,"PollMS":500})";
    }

    // No update service unless a test names one: the program checks nothing. `silentNames`
    // preloads the silent name server (names under ".silent.test" never resolve).
    void launch(const std::vector<std::string>& args, const std::string& updateService = "",
                bool silentNames = false) {
        child_ = std::make_unique<ChildProcess>();
        started_ = Clock::now();
        std::map<std::string, std::string> env{
            {"QT_QPA_PLATFORM", "offscreen"},
            {"KQ3_LOG_BROKER", brokerHost_ + ":" + std::to_string(broker_->port())},
            {"KQ3_UPDATE_SERVICE", updateService}};
        if (silentNames) {
            env["LD_PRELOAD"] = KQZ_SILENT_RESOLVER;
            // The sanitizer's runtime then comes second among the libraries; that is fine here.
            const char* asan = std::getenv("ASAN_OPTIONS");
            env["ASAN_OPTIONS"] =
                std::string(asan ? asan : "") + (asan ? ":" : "") + "verify_asan_link_order=0";
        }
        ASSERT_TRUE(child_->start(exe_.string(), args, env, dir_.string(),
                                  (dir_ / "stdout.txt").string(), (dir_ / "stderr.txt").string()));
    }

    std::string programErrors() const { return readFile((dir_ / "stderr.txt").string()); }

    std::string brokerHost_ = "127.0.0.1";  // what KQ3_LOG_BROKER names

    // The broker connection of the program, known from its "connected" record.
    std::optional<std::string> programIdentity() {
        auto connected = broker_->waitFor(
            [](const kq::fakes::FakeLogRecord& r) { return r.messageText == "connected"; },
            kStartBound);
        if (!connected) return std::nullopt;
        return connected->identity;
    }

    void sendQuit() {
        const auto identity = programIdentity();
        ASSERT_TRUE(identity) << "the program never connected to the broker\n" << programErrors();
        broker_->sendCommand(*identity, kTextCommand, kq::fakes::brokerwire::zlibDeflate("quit"));
    }

    // Code 0 within the bound and a clean error stream (no sanitizer report).
    void expectCleanExit(std::chrono::milliseconds bound) {
        const auto code = child_->waitExit(bound);
        ASSERT_TRUE(code) << "the program did not end in time";
        EXPECT_EQ(*code, 0) << programErrors();
        const std::string errors = programErrors();
        for (const char* report :
             {"AddressSanitizer", "LeakSanitizer", "runtime error:", "ThreadSanitizer"}) {
            EXPECT_EQ(errors.find(report), std::string::npos) << errors;
        }
    }

    fs::path dir_;
    fs::path exe_;
    kq::fakes::FakeSwitchDevice device_;
    std::unique_ptr<kq::fakes::FakeLogBroker> broker_;
    std::unique_ptr<ChildProcess> child_;
    Clock::time_point started_;
};

TEST_F(ProgramTest, CreatesTheSettingsFolderAndWritesNoSettingsFile) {
    launch({});
    ASSERT_TRUE(programIdentity()) << programErrors();
    sendQuit();
    expectCleanExit(kExitBound);
    ASSERT_TRUE(fs::is_directory(dir_ / "CFG"));
    EXPECT_TRUE(fs::is_empty(dir_ / "CFG"));
}

TEST_F(ProgramTest, BrokerGetsConnectedThenTheInfoTextFromMaster) {
    writeSettings();
    launch({});
    ASSERT_TRUE(programIdentity()) << programErrors();
    ASSERT_TRUE(broker_->waitFor(
        [](const kq::fakes::FakeLogRecord& r) { return r.logClass == "MASTER"; }, kStartBound));
    const auto records = broker_->records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().messageText, "connected");
    EXPECT_EQ(records.front().service, "test");
    const auto master =
        std::find_if(records.begin(), records.end(),
                     [](const kq::fakes::FakeLogRecord& r) { return r.logClass == "MASTER"; });
    ASSERT_NE(master, records.end());
    EXPECT_EQ(master->service, "test");
    EXPECT_EQ(master->messageText.rfind("!n=", 0), 0u) << master->messageText;
    EXPECT_NE(master->messageText.find("exe=" + fs::canonical(exe_).string()), std::string::npos)
        << master->messageText;
    EXPECT_TRUE(broker_->violations().empty());
    sendQuit();
    expectCleanExit(kExitBound);
}

// The settings load before the logger connects; their error still reaches the broker, after
// the connect notice and the info text.
TEST_F(ProgramTest, MalformedSettingsErrorFollowsTheInfoText) {
    fs::create_directories(dir_ / "CFG");
    std::ofstream(dir_ / "CFG" / "(tKQZCFG).json") << R"({"host":"127.0.0.1","port":)";
    launch({});
    ASSERT_TRUE(programIdentity()) << programErrors();
    ASSERT_TRUE(broker_->waitFor(
        [](const kq::fakes::FakeLogRecord& r) { return r.messageText.rfind("AO.Load = ", 0) == 0; },
        kStartBound));
    const auto records = broker_->records();
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records[0].messageText, "connected");
    EXPECT_EQ(records[1].logClass, "MASTER");
    EXPECT_EQ(records[2].messageText.rfind("AO.Load = ", 0), 0u) << records[2].messageText;
    EXPECT_EQ(records[2].level, 3);
    EXPECT_EQ(records[2].service, "test");
    EXPECT_TRUE(broker_->violations().empty());
    sendQuit();
    expectCleanExit(kExitBound);
}

TEST_F(ProgramTest, DeviceGetsCsinfoThenGetAboutOnceASecond) {
    writeSettings();
    launch({});
    auto& log = device_.log();
    ASSERT_TRUE(log.waitForCount(2, kStartBound)) << programErrors();
    std::vector<Clock::time_point> arrivals{Clock::now()};
    for (std::size_t count = 3; count <= 5; ++count) {
        ASSERT_TRUE(log.waitForCount(count, 5s));
        arrivals.push_back(Clock::now());
    }
    const auto entries = log.entries();
    EXPECT_EQ(entries[0], "/csinfo");
    for (std::size_t i = 1; i < entries.size(); ++i) EXPECT_EQ(entries[i], "/get") << i;
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
        const auto gap =
            std::chrono::duration_cast<std::chrono::milliseconds>(arrivals[i] - arrivals[i - 1])
                .count();
        EXPECT_GE(gap, 700) << "poll " << i;
        EXPECT_LE(gap, 2500) << "poll " << i;
    }
    sendQuit();
    expectCleanExit(kExitBound);
}

// Each thread the program starts shows, in `top -H` and a debugger, the name docs/map.md's table
// of threads gives it; before they were named, all of them showed as "kq3switch".
TEST_F(ProgramTest, ItsThreadsCarryTheNamesOfTheMapsThreadTable) {
    writeSettings();
    launch({});
    ASSERT_TRUE(device_.log().waitForCount(2, kStartBound)) << programErrors();
    const std::string pid = std::to_string(child_->pid());
    const std::vector<std::string> expected = {"kq3switch", "device poller", "update thread",
                                               "thread manager", "TZMQProtocol"};
    const bool allThere = waitUntil(
        [&] {
            return std::all_of(expected.begin(), expected.end(), [&](const std::string& name) {
                return countThreadsNamed(name, pid) > 0;
            });
        },
        kStartBound, 10ms);
    std::string shown;
    for (const auto& name : threadNames(pid)) shown += " [" + name + "]";
    EXPECT_TRUE(allThere) << "threads:" << shown;
    sendQuit();
    expectCleanExit(kExitBound);
}

struct SleepCase {
    std::vector<std::string> args;
    bool waits;
};

void PrintTo(const SleepCase& c, std::ostream* out) {
    for (const auto& arg : c.args) *out << arg << ' ';
}

class SleepTest : public ProgramTest, public ::testing::WithParamInterface<SleepCase> {};

TEST_P(SleepTest, OnlyTheExactSleepCommandDelaysTheFirstRequest) {
    writeSettings();
    launch(GetParam().args);
    ASSERT_TRUE(device_.log().waitForCount(1, kStartBound)) << programErrors();
    const long long firstRequest = msSince(started_);
    if (GetParam().waits) {
        EXPECT_GE(firstRequest, 3000);
    } else {
        EXPECT_LT(firstRequest, 3000);
    }
    sendQuit();
    expectCleanExit(kExitBound);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, SleepTest,
                         ::testing::Values(SleepCase{{"sleep", "--sleepms=3000"}, true},
                                           SleepCase{{"Sleep", "--sleepms=3000"}, false}));

TEST_F(ProgramTest, NonNumericSleepmsEndsTheStartWithTheParserMessage) {
    writeSettings();
    launch({"--sleepms=abc"});
    const auto code = child_->waitExit(kStartBound);
    ASSERT_TRUE(code) << "the program did not end";
    EXPECT_NE(*code, 0);
    EXPECT_NE(programErrors().find("Parameter \"sleepms\" needs a numeric value"),
              std::string::npos)
        << programErrors();
    EXPECT_EQ(device_.log().size(), 0u);
}

// Two roads out while a poll hangs: closing the main window (SIGTERM closes it as the user does)
// and the log viewer's "quit" command.
class DelayedPollCloseTest : public ProgramTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DelayedPollCloseTest, ClosingWhileAPollIsDelayedEndsWithCodeZero) {
    const bool closeWindow = GetParam();
    writeSettings();
    launch({});
    ASSERT_TRUE(device_.log().waitForCount(2, kStartBound)) << programErrors();  // polling runs
    device_.setDelay(30s);
    // The fake counts a request before it looks at the delay, so the last one counted may be
    // the one that hangs; if not, the next poll (within about a second) does.
    const auto seen = device_.log().size();
    device_.log().waitForCount(seen + 1, 2500ms);
    const auto closed = Clock::now();
    if (closeWindow) {
        child_->signal(SIGTERM);
    } else {
        sendQuit();
    }
    // The stopping poller abandons its request instead of waiting for the device.
    expectCleanExit(kExitBound);
    EXPECT_LT(msSince(closed), std::chrono::milliseconds(kExitBound).count());
}

INSTANTIATE_TEST_SUITE_P(Roads, DelayedPollCloseTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "CloseWindow" : "QuitCommand");
                         });

// The logging configuration file "zorv/zorv.json" beside the executable. Polls fail on purpose
// (the device answers 500), so the poller logs an error for the first of them (a run of failures
// is logged once, not at every poll); when the device has seen three more requests, that one was
// logged before the next went out. The quit command comes after that record in the transport's
// queue, and a clean exit sends what was queued.
struct ZorvCase {
    const char* name;
    const char* file;           // nullptr: no file
    bool pollerRecords;         // records of class tKQZ arrive
    bool onlyTheConnectNotice;  // nothing but "connected" arrives
};

void PrintTo(const ZorvCase& c, std::ostream* out) {
    *out << c.name;
}

class ZorvJsonTest : public ProgramTest, public ::testing::WithParamInterface<ZorvCase> {};

TEST_P(ZorvJsonTest, TheFileSwitchesClassesAndTheWholeLogOff) {
    const ZorvCase& c = GetParam();
    writeSettings();
    if (c.file) {
        fs::create_directories(dir_ / "zorv");
        std::ofstream(dir_ / "zorv" / "zorv.json") << c.file;
    }
    launch({});
    ASSERT_TRUE(programIdentity()) << programErrors();
    ASSERT_TRUE(device_.log().waitForCount(2, kStartBound)) << programErrors();  // polling runs
    device_.setForcedStatus(500);
    const auto seen = device_.log().size();
    ASSERT_TRUE(device_.log().waitForCount(seen + 3, 10s));
    sendQuit();
    expectCleanExit(kExitBound);
    EXPECT_TRUE(fs::is_directory(dir_ / "zorv"));

    // The answer to the quit command goes to the viewer; it is no log record.
    std::vector<kq::fakes::FakeLogRecord> records;
    for (const auto& r : broker_->records())
        if (r.dataFormat != kTextCommand) records.push_back(r);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().messageText, "connected");
    if (c.onlyTheConnectNotice) {
        EXPECT_EQ(records.size(), 1u)
            << records.back().logClass << ": " << records.back().messageText;
        return;
    }
    const auto count = [&](auto match) {
        return std::count_if(records.begin(), records.end(), match);
    };
    // The quit command's own line is the marker that everything before it arrived.
    EXPECT_EQ(
        count([](const kq::fakes::FakeLogRecord& r) { return r.messageText == "CommandIn quit"; }),
        1);
    const auto poller =
        count([](const kq::fakes::FakeLogRecord& r) { return r.logClass == "tKQZ"; });
    const auto failures = count([](const kq::fakes::FakeLogRecord& r) {
        return r.logClass == "tKQZ" && r.messageText.rfind("ExecRequest = ", 0) == 0;
    });
    if (c.pollerRecords) {
        EXPECT_GE(poller, 1);
        EXPECT_EQ(failures, 1) << "three failed polls in a row are one run of failures";
    } else {
        EXPECT_EQ(poller, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ZorvJsonTest,
    ::testing::Values(
        ZorvCase{"NoFile", nullptr, true, false},
        ZorvCase{"PollerOff", R"({"classes":[{"OwnerClass":"tKQZ","enable":false}]})", false,
                 false},
        ZorvCase{"OtherCaseIsAnotherClass",
                 "{\r\n  \"classes\" : [ { \"OwnerClass\" : \"tkqz\", \"enable\" : false } ]\r\n}",
                 true, false},
        ZorvCase{"AllOff", R"({"Enabled": false})", false, true}),
    [](const ::testing::TestParamInfo<ZorvCase>& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, SigtermClosesTheWindowAndEndsWithCodeZero) {
    writeSettings();
    launch({});
    ASSERT_TRUE(device_.log().waitForCount(2, kStartBound)) << programErrors();
    child_->signal(SIGTERM);
    expectCleanExit(kExitBound);
}

// The stop while the program waits for a peer, whatever road it takes: a device named by a host
// whose name server never answers (the poller keeps asking, each look-up held), or a device that
// holds its answer to the identity; SIGTERM and SIGHUP alike, and a second signal during the
// stop does not cut it short. The window shows meanwhile; SIGPIPE is ignored from the start.
TEST_F(ProgramTest, AStopDuringAWaitForAPeerEndsWithinTwoSecondsWithCodeZero) {
    enum class Wait { DeviceName, Identity, BrokerName };
    struct Case {
        const char* name;
        Wait wait;  // a silent look-up of the device's or the broker's host, or a held "csinfo"
        int sig;
        bool twice;
    };
    const Case cases[] = {
        {"SIGTERM during a silent look-up", Wait::DeviceName, SIGTERM, false},
        {"SIGHUP during a silent look-up", Wait::DeviceName, SIGHUP, false},
        {"SIGTERM twice while the identity is held", Wait::Identity, SIGTERM, true},
        {"SIGHUP while the identity is held", Wait::Identity, SIGHUP, false},
        {"SIGTERM during a silent look-up of the broker", Wait::BrokerName, SIGTERM, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_.log().clear();
        broker_->clear();
        brokerHost_ = "127.0.0.1";
        if (c.wait == Wait::BrokerName) {
            // Nothing reaches the broker: the device's polls say the program runs, and the
            // transport's look-up, begun at the start, is still held when the signal comes.
            brokerHost_ = kq::fakes::silentHost("broker");
            writeSettings();
            launch({}, "", true);
            ASSERT_TRUE(device_.log().waitForCount(2, kStartBound)) << programErrors();
        } else if (c.wait == Wait::DeviceName) {
            writeSettings(kq::fakes::silentHost("kqz"));
            launch({}, "", true);
            // The first look-up ended by its bound: the title says so. The next try asks again
            // a second later, and its look-up is held in turn.
            const auto title = broker_->waitFor(
                [](const kq::fakes::FakeLogRecord& r) {
                    return r.messageText == "title = Not connected";
                },
                kStartBound);
            ASSERT_TRUE(title) << programErrors();
            std::this_thread::sleep_for(1500ms);
        } else {
            device_.setDelay(30s);
            writeSettings();
            launch({});
            ASSERT_TRUE(device_.log().waitFor("/csinfo", kStartBound)) << programErrors();
        }
        EXPECT_TRUE(ignores(child_->pid(), SIGPIPE));
        const auto signalled = Clock::now();
        child_->signal(c.sig);
        if (c.twice) {
            std::this_thread::sleep_for(50ms);
            child_->signal(c.sig);
        }
        expectCleanExit(kExitBound);
        EXPECT_LT(msSince(signalled), 2000);
        device_.setDelay(0ms);
        child_.reset();
    }
}

// The update service cannot be reached, or is not even a URI: the failed check or the bad value
// is logged, and the program runs on as ever.
TEST_F(ProgramTest, AnUpdateServiceOutOfReachChangesNothingElse) {
    struct Case {
        std::string service;
        std::string record;  // the error record of the update thread, as it begins
    };
    const Case cases[] = {{"http://127.0.0.1:1/api", "AppUpdate: Could not getexe"},
                          {"files.example.net:90", "AppUpdate = KQ3_UPDATE_SERVICE (files"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        broker_ = std::make_unique<kq::fakes::FakeLogBroker>(0);
        writeSettings();
        const auto polls = device_.log().size();
        launch({}, c.service);
        ASSERT_TRUE(broker_->waitFor(
            [&](const kq::fakes::FakeLogRecord& r) {
                return r.logClass == "txAppUpdate" && r.level == 3 &&
                       r.messageText.rfind(c.record, 0) == 0;
            },
            kStartBound))
            << programErrors();
        EXPECT_TRUE(device_.log().waitForCount(polls + 2, kStartBound)) << programErrors();
        sendQuit();
        expectCleanExit(kExitBound);
    }
}

}  // namespace
