// The update thread's passes: which pass checks (requested, timed, neither), the interval in
// force after the start-up, and the thread's wait that a request or the stop cuts short. The
// server offers nothing here, so every check ends at once with "Could not find app on server".
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/wait_until.h"
#include "update_fixture.h"
#include "xlib/services/update/app_update_startup.h"

namespace kq::updatetest {
namespace {

using namespace std::chrono_literals;

// One step of a scenario: change something, run one pass, see whether it checked.
struct Step {
    std::string what;
    std::int64_t advanceMs = 0;  // the clock moves on first
    bool request = false;
    std::optional<bool> cancel;  // set or clear `cancelled`
    bool checks = false;         // the pass ran a check
};

struct Scenario {
    std::string name;
    int interval;
    bool withServer = true;
    std::vector<Step> steps;
};

class UpdatePasses : public UpdateTest {};

TEST_F(UpdatePasses, WhichPassChecks) {
    const std::vector<Scenario> scenarios = {
        {"timed checks every interval, the first at once",
         900000,
         true,
         {{"first pass", 0, false, {}, true},
          {"one ms short of the interval", 899999, false, {}, false},
          {"the interval has passed", 1, false, {}, true},
          {"again at once", 0, false, {}, false}}},
        {"a request runs whatever the interval",
         900000,
         true,
         {{"first pass", 0, false, {}, true},
          {"requested", 1000, true, {}, true},
          {"the interval counts from the requested check", 899999, false, {}, false},
          {"and then it is due", 1, false, {}, true}}},
        {"cancelled stops timed checks but not requested ones nor the start's",
         60000,
         true,
         {{"cancelled before the first", 0, false, true, true},
          {"long after", 3'600'000, false, {}, false},
          {"requested", 0, true, {}, true},
          {"cleared, a minute later", 60000, false, false, true}}},
        {"interval 0: the start's check and requested ones only",
         0,
         true,
         {{"first pass", 0, false, {}, true},
          {"a day later", 86'400'000, false, {}, false},
          {"requested", 0, true, {}, true},
          {"after the request", 1000, false, {}, false}}},
        {"no update service: nothing is checked",
         900000,
         false,
         {{"first pass", 0, false, {}, false}, {"requested", 0, true, {}, false}}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        UpdatePtr thread = make();
        if (!s.withServer) thread->setServer("");
        thread->setCheckInterval(s.interval);
        const std::size_t before = requestsFor("GetFile");
        int checks = 0;
        for (const Step& step : s.steps) {
            SCOPED_TRACE(step.what);
            advance(step.advanceMs);
            if (step.request) thread->RequestUpdate();
            if (step.cancel) thread->setcancelled(*step.cancel);
            const bool requestedPass = thread->Pass();
            checks += step.checks ? 1 : 0;
            EXPECT_EQ(thread->CheckCount(), checks);
            EXPECT_EQ(requestedPass, step.request && s.withServer);
            EXPECT_FALSE(thread->UpdateRequested());
            if (step.checks) {
                EXPECT_EQ(thread->lastCheck(), clock_);
                EXPECT_EQ(thread->LastResult(), "Could not find app on server");
            }
        }
        EXPECT_EQ(requestsFor("GetFile") - before, static_cast<std::size_t>(checks));
        if (!s.withServer) {
            EXPECT_EQ(thread->LastResult(), "No update service set");
        }
    }
}

TEST_F(UpdatePasses, EachCheckSaysWhyItRan) {
    UpdatePtr thread = make();
    thread->setCheckInterval(900000);
    thread->Pass();
    EXPECT_TRUE(logged("AppUpdate: doing interval based check"));
    thread->RequestUpdate();
    thread->Pass();
    EXPECT_TRUE(logged("AppUpdate: doing requested update check"));
    EXPECT_TRUE(logged("AppUpdate: Could not getexe", 3));
}

// Lines go through the hand-over service; the settings' LogEnable switches them off and on.
TEST_F(UpdatePasses, LogEnableOfTheSettingsSwitchesTheLinesOff) {
    UpdatePtr thread = make();
    thread->cfg()->setLogEnable(false);
    EXPECT_FALSE(thread->LogEnable());
    thread->RequestUpdate();
    thread->Pass();
    EXPECT_EQ(thread->CheckCount(), 1);
    EXPECT_FALSE(logged("AppUpdate: doing requested update check"));
    thread->cfg()->setLogEnable(true);
    thread->RequestUpdate();
    thread->Pass();
    EXPECT_TRUE(logged("AppUpdate: doing requested update check"));
}

// The interval the start-up leaves in force, by what the settings file says: below a minute
// (but not 0) counts as a minute; what is not a whole number of milliseconds is refused with a
// log record and the default kept.
TEST_F(UpdatePasses, IntervalInForceAfterTheStart) {
    struct Case {
        std::string name;
        std::optional<std::string> file;  // the settings file, or none
        int threadInterval;
        int settingsInterval;
        bool gotCFG;
        bool refused = false;
    };
    const std::vector<Case> cases = {
        {"no settings file", std::nullopt, 900000, 900000, false},
        {"CheckInterval 0", R"({"CheckInterval":0})", 0, 0, true},
        {"CheckInterval 5000", R"({"CheckInterval":5000})", 60000, 5000, true},
        {"CheckInterval 1", R"({"CheckInterval":1})", 60000, 1, true},
        {"CheckInterval -1", R"({"CheckInterval":-1})", 60000, -1, true},
        {"CheckInterval 900000", R"({"CheckInterval":900000})", 900000, 900000, true},
        {"CheckInterval 3.7", R"({"CheckInterval":3.7})", 60000, 60000, true, true},
        {"CheckInterval 99999999999", R"({"CheckInterval":99999999999})", 60000, 60000, true, true},
        {"CheckInterval null", R"({"CheckInterval":null})", 60000, 60000, true, true},
        {"no CheckInterval member", R"({"Auto":true})", 0, 60000, true},
        {"a file that cannot be read", R"({"CheckInterval":)", 900000, 900000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(program_ / "CFG");
        if (c.file) program_.write("CFG/(txAppUpdateCFG).json", *c.file);
        txAppUpdate* thread = InitAppUpdate(900000, false, host());
        ASSERT_EQ(xAppUpdate(), thread);
        EXPECT_EQ(thread->GotCFG(), c.gotCFG);
        EXPECT_EQ(thread->CheckInterval(), c.threadInterval);
        EXPECT_EQ(thread->cfg()->CheckInterval(), c.settingsInterval);
        EXPECT_EQ(log_.find("txAppUpdate", TxLogLevel::Error, "AppUpdate: CheckInterval ").empty(),
                  !c.refused);
        log_.clear();
        EXPECT_TRUE(thread->AutoRestart());
        EXPECT_TRUE(thread->CheckOnStartup());
        EXPECT_TRUE(thread->Suspended());
        ASSERT_TRUE(kq::services::stopAppUpdate());
        EXPECT_EQ(xAppUpdate(), nullptr);
    }
}

// A file saying "LogEnable": false still gives the lines of the start.
TEST_F(UpdatePasses, LogEnableIsOnAfterTheStart) {
    program_.write("CFG/(txAppUpdateCFG).json", R"({"LogEnable":false})");
    UpdatePtr thread = make();
    EXPECT_FALSE(thread->cfg()->LogEnable());
    EXPECT_TRUE(thread->LogEnable());
    EXPECT_EQ(thread->CheckCount(), 0);
    EXPECT_TRUE(logged("txAppUpdate created"));
}

TEST(UpdateService, EnvironmentTakesThePlaceOfTheSetting) {
    struct Case {
        std::string name;
        std::optional<std::string> variable;
        std::string setting;
        std::string uri;
        bool problem;
    };
    const std::vector<Case> cases = {
        {"neither", std::nullopt, "", "", false},
        {"the setting", std::nullopt, "https://u.example:90/api", "https://u.example:90/api",
         false},
        {"the variable wins", "http://127.0.0.1:9/api", "https://u.example:90/api",
         "http://127.0.0.1:9/api", false},
        {"an empty variable switches checks off", "", "https://u.example:90/api", "", false},
        {"blanks around it", "  https://u.example/api \n", "", "https://u.example/api", false},
        {"not a URI", "u.example:90", "", "", true},
        {"no host", "https:///api", "", "", true},
        {"another scheme", "ftp://u.example/", "", "", true},
        {"a bad setting", std::nullopt, "files", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.variable) {
            ::setenv(kq::services::kUpdateServiceVariable, c.variable->c_str(), 1);
        } else {
            ::unsetenv(kq::services::kUpdateServiceVariable);
        }
        txAppUpdateCFG cfg;
        cfg.setServer(c.setting);
        std::string problem;
        EXPECT_EQ(kq::services::updateServiceUri(cfg, problem), c.uri);
        EXPECT_EQ(!problem.empty(), c.problem) << problem;
    }
    ::unsetenv(kq::services::kUpdateServiceVariable);
}

// The thread itself: a wait of a minute between passes, cut short by a request and by the stop.
TEST_F(UpdatePasses, RequestAndStopCutTheWaitShort) {
    kq::services::AppUpdateHost h = host();
    h.passWait = 60s;
    h.clock = {};
    txAppUpdate* thread = new txAppUpdate(std::move(h));
    thread->setServer(fake_.serviceUri());
    ASSERT_TRUE(thread->Start());
    // Interval 0: the first pass checks nothing and waits.
    ASSERT_TRUE(waitUntil([&] { return thread->Thread().Started(); }));
    thread->RequestUpdate();
    EXPECT_TRUE(waitUntil(
        [&] {
            ui_.serve();
            return thread->CheckCount() == 1;
        },
        20s));
    EXPECT_TRUE(kq::core::freeServing(thread, 20s));
}

}  // namespace
}  // namespace kq::updatetest
