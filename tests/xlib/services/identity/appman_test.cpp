/*
 * Tests txAppMan end to end: construction logging, CheckSleep waiting only when the first item is
 * exactly "sleep", Params joining the items, and AppRestart launching a probe program. A
 * successful launch calls the quit hook, and a failed one logs an error and keeps running. The
 * Restart fixture gives each test its own temporary folder and passes the probe's output path
 * through the KQ_RESTART_PROBE_OUT environment variable. The probe writes NUL-separated fields,
 * which waitForProbe reads back. The last test drives the process-wide objects in the order the
 * start functions need, then stops them and checks that access throws.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/wait_until.h"
#include "xlib/services/identity/app_services.h"
#include "xlib/services/identity/txappman.h"
#include "xlib/services/identity/txinfoman.h"
#include "xlib/services/identity/txparams.h"

using kq::services::startAppInfo;
using kq::services::startAppMan;
using kq::services::startAppParams;
using kq::services::startInfoRegistry;
using kq::services::stopAppServices;
using kq::services::stopInfoRegistry;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Parses the items into a heap txParams; a failed parse throws instead of handing back half-filled
// params, so a typo in a test line fails loudly.
std::unique_ptr<txParams> parsed(const std::vector<std::string>& items) {
    auto params = std::make_unique<txParams>();
    if (!params->Parse(items).ok) throw std::runtime_error("bad test line");
    return params;
}

TEST(AppMan, LogsItsCommandWhenMade) {
    LogCapture log;
    const auto params = parsed({"sleep", "--sleepms=0"});
    // The second constructor argument pairs the executable path with the item list; here the items
    // repeat the parsed ones.
    txAppMan app(*params, {"/opt/kq/app", {"sleep", "--sleepms=0"}});
    EXPECT_TRUE(log.hasText("Appman = sleep"));
}

TEST(AppMan, CheckSleepWaitsOnlyForExactlySleep) {
    struct Case {
        std::vector<std::string> items;
        bool sleeps;
        std::chrono::milliseconds atLeast;
    };
    // Only an exact lowercase "sleep" as the first item makes CheckSleep return true, so "Sleep",
    // "SLEEP", a second-position "sleep" and no items all return false without waiting. A negative
    // sleepms still returns true, but with no delay.
    const Case cases[] = {
        {{"sleep", "--sleepms=300"}, true, 300ms},
        {{"sleep", "--sleepms=-5000"}, true, 0ms},  // negative: no wait, no failure
        {{"Sleep", "--sleepms=60000"}, false, 0ms},
        {{"SLEEP", "--sleepms=60000"}, false, 0ms},
        {{"run", "sleep", "--sleepms=60000"}, false, 0ms},
        {{}, false, 0ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items.empty() ? "(none)" : c.items[0]);
        const auto params = parsed(c.items);
        txAppMan app(*params, {"/opt/kq/app", c.items});
        // steady_clock is monotonic, so a wall-clock change during the wait cannot shorten or
        // stretch the measured time.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(app.CheckSleep(), c.sleeps);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, c.atLeast);
        EXPECT_LT(took, 30s);  // the 60 s cases must not have waited
    }
}

TEST(AppMan, CheckSleepLogsTheWait) {
    LogCapture log;
    const auto params = parsed({"sleep", "--sleepms=1"});
    txAppMan app(*params, {"/opt/kq/app", {"sleep", "--sleepms=1"}});
    app.CheckSleep();
    EXPECT_TRUE(log.hasText("Sleeping for 1"));
}

TEST(AppMan, ParamsJoinsTheItemsWithoutQuotes) {
    LogCapture log;
    const txParams params;
    // A default txParams is enough because Params works from the constructor's items. Two items,
    // one holding a space, join unquoted into "a b c", and each item is logged with its 1-based
    // position.
    txAppMan app(params, {"/opt/kq/app", {"a", "b c"}});
    EXPECT_EQ(app.Params(), "a b c");
    for (const char* line : {"Paramcount = 2", "a = 1", "b c = 2", "Params result = a b c"})
        EXPECT_TRUE(log.hasText(line)) << line;
}

// Runs the probe program as "the executable" of a txAppMan and reads back what it got.
class Restart : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name in the folder keep parallel runs and separate tests
        // from sharing a probe output file.
        dir_ = fs::temp_directory_path() /
               ("kq_restart_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left in the folder by an earlier run that crashed before TearDown, so a
        // stale probe.out cannot satisfy waitForProbe.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The probe inherits the environment, so setenv with overwrite 1 tells it where to write
        // before AppRestart starts it.
        out_ = dir_ / "probe.out";
        ::setenv("KQ_RESTART_PROBE_OUT", out_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("KQ_RESTART_PROBE_OUT");
        fs::remove_all(dir_);
    }

    // The probe's record: working folder, inherited descriptors, argv.
    std::vector<std::string> waitForProbe() {
        // Returns an empty record if the file does not appear within 20 s; the callers' size
        // checks turn that into a failure.
        if (!waitUntil([&] { return fs::exists(out_); }, 20s)) return {};
        int status = 0;
        ::waitpid(-1, &status, 0);  // the probe ends right after writing
        std::ifstream in(out_, std::ios::binary);
        // The file is read in binary so the NUL separators and any bytes inside fields survive
        // unchanged.
        const std::string all{std::istreambuf_iterator<char>(in), {}};
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Splits on each NUL, and text after the last NUL is dropped. For example, "a\0b\0" gives
        // {"a", "b"}, so the probe must end every field with a NUL.
        for (std::size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
            fields.push_back(all.substr(start, end - start));
        return fields;
    }

    fs::path dir_;
    fs::path out_;
};

TEST_F(Restart, StartsTheExecutableInItsFolderWithTheItemsThenQuits) {
    LogCapture log;
    const std::string probe = RESTART_PROBE_PATH;
    const txParams params;
    txAppMan app(params, {probe, {}});
    int quits = 0;
    app.setQuitHook([&] { ++quits; });

    // A descriptor without close-on-exec that the new process must not inherit.
    const int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 0);
    // The two empty items do not appear in the expected argv, while the space and the quotes
    // inside items arrive intact. AppRestart therefore drops empty items and passes the others
    // unsplit.
    const bool started = app.AppRestart(
        {"run", "b c", "", "say \"hi\"", "sleep", "--sleepms=1000", "nosplash=1", ""});
    ::close(leaky);
    ASSERT_TRUE(started);
    // A successful start calls the quit hook exactly once, before AppRestart returns.
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(log.hasText("restarting "));

    const std::vector<std::string> got = waitForProbe();
    ASSERT_GE(got.size(), 3u) << "the probe did not report";
    // Field 0 is the probe's working directory, which must be the executable's own folder.
    EXPECT_EQ(fs::path(got[0]), fs::path(probe).parent_path());
    // Field 1 lists the inherited descriptors as "fds:n,n,". The first check looks for the leaked
    // number in the middle of the list, and the second, via rfind at 0, looks for it as the first
    // entry.
    EXPECT_EQ(got[1].find("," + std::to_string(leaky) + ","), std::string::npos) << got[1];
    EXPECT_EQ(got[1].rfind("fds:" + std::to_string(leaky) + ",", 0), std::string::npos) << got[1];
    // The argv fields start at index 2, and argv[0] is the probe path itself.
    const std::vector<std::string> argv(got.begin() + 2, got.end());
    const std::vector<std::string> expected{
        probe, "run", "b c", "say \"hi\"", "sleep", "--sleepms=1000", "nosplash=1"};
    EXPECT_EQ(argv, expected);
}

TEST_F(Restart, LineFormKeepsQuotedItemsWhole) {
    const std::string probe = RESTART_PROBE_PATH;
    const txParams params;
    txAppMan app(params, {probe, {}});
    // The line form splits its text as a command line. The leading space yields no item, and "\"b
    // c\"" becomes one item without its quotes.
    ASSERT_TRUE(app.AppRestartLine(" \"b c\" sleep --sleepms=1000 nosplash=1"));
    const std::vector<std::string> got = waitForProbe();
    ASSERT_GE(got.size(), 3u);
    const std::vector<std::string> argv(got.begin() + 2, got.end());
    const std::vector<std::string> expected{probe, "b c", "sleep", "--sleepms=1000", "nosplash=1"};
    EXPECT_EQ(argv, expected);
}

TEST_F(Restart, FailedStartKeepsTheApplicationRunning) {
    const fs::path notExecutable = dir_ / "plain.txt";
    std::ofstream(notExecutable) << "not a program";
    // Three failing executables: a path under a missing folder, an existing file that is not
    // executable, and an empty path.
    const std::string cases[] = {(dir_ / "missing" / "app").string(), notExecutable.string(), ""};
    for (const std::string& exe : cases) {
        SCOPED_TRACE(exe);
        LogCapture log;
        const txParams params;
        txAppMan app(params, {exe, {"run"}});
        int quits = 0;
        app.setQuitHook([&] { ++quits; });
        EXPECT_FALSE(app.AppRestart({"sleep"}));
        EXPECT_EQ(quits, 0);
        bool logged = false;
        // The failure is identified by the log class "txAppMan", Error level, and text starting
        // with "AppRestart = ".
        for (const kq::log::LogRecord& r : log.records())
            logged |= r.logClass == "txAppMan" && r.text.rfind("AppRestart = ", 0) == 0 &&
                      r.level == static_cast<int>(TxLogLevel::Error);
        EXPECT_TRUE(logged);
    }
}

TEST(AppMan, WindowsOnlyActionsAnswerFalseHere) {
    const txParams params;
    txAppMan app(params, {"/opt/kq/app", {}});
    // On this platform SetStartup answers false for both values, and IsAdmin is true only when the
    // effective uid is 0.
    EXPECT_FALSE(app.SetStartup(1));
    EXPECT_FALSE(app.SetStartup(-1));
    EXPECT_EQ(txAppMan::IsAdmin(), ::geteuid() == 0);
}

TEST(AppServices, StartUpMakesTheProcessWideObjects) {
    // Before startAppParams runs, xParams has no object and throws logic_error.
    EXPECT_THROW(xParams(), std::logic_error);
    const char* bad[] = {"/opt/kq/app", "--sleepms=abc"};
    // A bad item makes startAppParams return the parse error text rather than throw; success
    // returns an empty string.
    EXPECT_EQ(startAppParams(2, bad), "Parameter \"sleepms\" needs a numeric value");

    const char* good[] = {"/opt/kq/app", "sleep", "--sleepms=0", "a b"};
    ASSERT_EQ(startAppParams(4, good), "");
    EXPECT_EQ(xParams().Command(), "sleep");
    // The start order is params, info registry, app info, then app man; startAppMan takes the
    // xParams set up just before.
    startInfoRegistry();
    startAppInfo();
    startAppMan({});
    EXPECT_TRUE(xApp().CheckSleep());
    EXPECT_EQ(xApp().Params(), "sleep --sleepms=0 a b");

    const txAppInfo& info = xAppInfo();
    // Process is the canonical path of the running executable, and Folder is its parent with a
    // trailing "/".
    EXPECT_EQ(fs::path(info.Process()), fs::canonical("/proc/self/exe"));
    EXPECT_EQ(info.Folder(), fs::path(info.Process()).parent_path().string() + "/");
    // Unlike xApp().Params, the app info's Params starts with the process path and quotes the item
    // "a b".
    EXPECT_EQ(info.Params(), info.Process() + " sleep --sleepms=0 \"a b\"");
    const auto infos = xInfo().Infos();
    ASSERT_FALSE(infos.empty());
    // startAppInfo registers the app info in the registry as its newest entry.
    EXPECT_EQ(infos.back(), &info);

    // Stopping the app services makes xApp throw again; the registry is stopped separately.
    stopAppServices();
    stopInfoRegistry();
    EXPECT_THROW(xApp(), std::logic_error);
}

}  // namespace
