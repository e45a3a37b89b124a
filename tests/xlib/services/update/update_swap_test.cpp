// The swap of the executable and the restart: what every failing step leaves (the running
// build always under its own name), the checks before the swap, and the restart's argument
// vector through the application manager.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/wait_until.h"
#include "update_fixture.h"
#include "xlib/services/identity/txappman.h"
#include "xlib/services/identity/txparams.h"

namespace kq::updatetest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Swap : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        offer();
    }

    std::string at(const std::string& name) const { return (program_ / name).string(); }

    // Nothing changed: the running build under its name, nothing beside it, nothing recorded.
    void expectRunningBuildUntouched() {
        EXPECT_EQ(fakes::readAll(exe()), kRunningBuild);
        EXPECT_EQ(fakes::writeTimeMs(exe()), kRunningTime);
        EXPECT_FALSE(fs::exists(program_ / "app.temp.exe"));
        EXPECT_FALSE(fs::exists(program_ / "app.temp.dl"));
        EXPECT_FALSE(fs::exists(program_ / "CFG" / "(txAppUpdateCFG).json"));
        EXPECT_TRUE(restarts_.empty());
    }
};

TEST_F(Swap, NewBuildNotRenamedIntoPlaceMovesTheRunningOneBack) {
    failRenames_ = {2};
    UpdatePtr thread = make();
    EXPECT_FALSE(thread->DoUpdate(false));
    EXPECT_EQ(thread->error(), "Apply: cannot rename " + at("app.temp.dl") + " to " + at("app") +
                                   ": refused by the test");
    EXPECT_EQ(thread->LastResult(), "Could not apply update");
    EXPECT_TRUE(logged("AppUpdate: Could not apply update file", 3));
    expectRunningBuildUntouched();
}

TEST_F(Swap, RunningBuildNotMovedAsideChangesNothing) {
    failRenames_ = {1};
    UpdatePtr thread = make();
    EXPECT_FALSE(thread->DoUpdate(false));
    EXPECT_EQ(thread->error(), "Apply: cannot rename " + at("app") + " to " + at("app.temp.exe") +
                                   ": refused by the test");
    expectRunningBuildUntouched();
}

// The worst case is said in full: where the running build is now.
TEST_F(Swap, AFailedMoveBackSaysWhereTheRunningBuildIs) {
    failRenames_ = {2, 3};
    UpdatePtr thread = make();
    EXPECT_FALSE(thread->DoUpdate(false));
    EXPECT_EQ(thread->error(), "Apply: cannot rename " + at("app.temp.dl") + " to " + at("app") +
                                   ": refused by the test; the running build stays at " +
                                   at("app.temp.exe") + " (refused by the test)");
    EXPECT_EQ(fakes::readAll(program_ / "app.temp.exe"), kRunningBuild);
    EXPECT_FALSE(fs::exists(program_ / "app.temp.dl"));
}

// A file system that keeps whole seconds only would give the new build a time before the
// server's: the next check would update it again, and again.
TEST_F(Swap, AWriteTimeNotKeptToTheMillisecondFailsTheSwap) {
    UpdatePtr thread = make();
    ASSERT_TRUE(thread->GetEXE());
    ASSERT_TRUE(thread->GetUpdateFile());
    fakes::setWriteTimeMs(program_ / "app.temp.dl", kNewTime / 1000 * 1000);
    EXPECT_FALSE(thread->ApplyUpdateFile());
    EXPECT_EQ(thread->error(), "Apply: the file system does not keep the write time of " +
                                   at("app.temp.dl") + " to the millisecond");
    EXPECT_EQ(fakes::readAll(exe()), kRunningBuild);
}

TEST_F(Swap, SomethingElseThanAProgramIsNotSwappedIn) {
    offer("<html>the service's error page</html>");
    UpdatePtr thread = make();
    EXPECT_FALSE(thread->DoUpdate(false));
    EXPECT_EQ(thread->error(),
              "Apply: the download is not a program for this system: " + at("app.temp.dl"));
    EXPECT_EQ(thread->LastResult(), "Could not apply update");
    expectRunningBuildUntouched();
}

TEST_F(Swap, NoDownloadNoSwap) {
    UpdatePtr thread = make();
    ASSERT_TRUE(thread->GetEXE());
    EXPECT_FALSE(thread->ApplyUpdateFile());
    EXPECT_EQ(thread->error(), "Apply: download file not present " + at("app.temp.dl"));
    expectRunningBuildUntouched();
}

TEST_F(Swap, TheNewBuildGetsTheRunningFilesPermissions) {
    fs::permissions(exe(), fs::perms(0710));
    UpdatePtr thread = make();
    ASSERT_TRUE(thread->DoUpdate(false));
    EXPECT_EQ(fs::status(exe()).permissions(), fs::perms(0710));
    EXPECT_EQ(fakes::readAll(exe()), kNewBuild);
}

TEST_F(Swap, RestartArgumentsAreTheProgramsThenTheRestartParameters) {
    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        bool copyParams;
        std::string restartParams;
        std::string tempParam;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"no arguments",
         {},
         true,
         "sleep --sleepms=1000 nosplash=1",
         "",
         {"sleep", "--sleepms=1000", "nosplash=1"}},
        {"the program's arguments first",
         {"--folder=x"},
         true,
         "sleep --sleepms=1000 nosplash=1",
         "",
         {"--folder=x", "sleep", "--sleepms=1000", "nosplash=1"}},
        {"an update the user asked for",
         {},
         true,
         "sleep --sleepms=1000 nosplash=1",
         "noHide=1",
         {"sleep", "--sleepms=1000", "nosplash=1", "noHide=1"}},
        {"an argument with blanks stays one", {"a b", "", "c"}, true, "", "", {"a b", "c"}},
        {"CopyParams off", {"--folder=x"}, false, "sleep", "", {"sleep"}},
        {"quoted restart parameters", {}, true, "\"x y\"  z ", "", {"x y", "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        arguments_ = c.arguments;
        UpdatePtr thread = make();
        thread->cfg()->setCopyParams(c.copyParams);
        thread->cfg()->setRestartParams(c.restartParams);
        thread->cfg()->setTempParam(c.tempParam);
        EXPECT_EQ(thread->RestartArguments(), c.expected);
    }
}

// The restart through the application manager: the probe program stands in for the new build
// and writes down how it was started.
class RestartThroughAppMan : public Swap {
protected:
    void SetUp() override {
        Swap::SetUp();
        probeOut_ = program_ / "probe.out";
        ::setenv("KQ_RESTART_PROBE_OUT", probeOut_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("KQ_RESTART_PROBE_OUT");
        Swap::TearDown();
    }

    // As InitAppUpdate makes it, with this manager in place of xApp.
    UpdatePtr makeWith(txAppMan& app) {
        services::AppUpdateHost h = host();
        h.arguments = app.ParamItems();
        h.restart = [&app](const std::vector<std::string>& a) { return app.AppRestart(a); };
        UpdatePtr thread(new txAppUpdate(std::move(h)));
        thread->setServer(fake_.serviceUri());
        thread->setAutoRestart(true);
        return thread;
    }

    std::vector<std::string> probeArguments() {
        if (!waitUntil([&] { return fs::exists(probeOut_); }, 20s)) return {};
        int status = 0;
        ::waitpid(-1, &status, 0);  // the probe ends right after writing
        std::ifstream in(probeOut_, std::ios::binary);
        const std::string all{std::istreambuf_iterator<char>(in), {}};
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1) {
            fields.push_back(all.substr(start, end - start));
        }
        if (fields.size() < 2) return {};
        return {fields.begin() + 2, fields.end()};  // after the folder and the descriptors
    }

    fs::path probeOut_;
    const txParams params_;
};

TEST_F(RestartThroughAppMan, StartsTheProgramWithItsArgumentsThenTheRestartLine) {
    const std::string probe = RESTART_PROBE_PATH;
    txAppMan app(params_, {probe, {"--folder=x", "b c"}});
    int quits = 0;
    app.setQuitHook([&] { ++quits; });
    UpdatePtr thread = makeWith(app);
    thread->cfg()->setTempParam("noHide=1");
    ASSERT_TRUE(thread->DoUpdate(false));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(probeArguments(),
              (std::vector<std::string>{probe, "--folder=x", "b c", "sleep", "--sleepms=1000",
                                        "nosplash=1", "noHide=1"}));
    EXPECT_EQ(thread->cfg()->TempParam(), "");  // for one restart only
}

TEST_F(RestartThroughAppMan, AFailedStartKeepsTheProgramRunning) {
    txAppMan app(params_, {(program_ / "missing" / "app").string(), {}});
    int quits = 0;
    app.setQuitHook([&] { ++quits; });
    UpdatePtr thread = makeWith(app);
    thread->cfg()->setTempParam("noHide=1");
    EXPECT_TRUE(thread->DoUpdate(false));  // the update is applied all the same
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(logged("AppUpdate: Could not restart; the new build runs from the next start", 3));
    EXPECT_EQ(thread->cfg()->TempParam(), "noHide=1");
    EXPECT_EQ(fakes::readAll(exe()), kNewBuild);
}

// Without a UI thread to take it (the program is ending) there is no restart.
TEST_F(Swap, NoRestartWhenTheUiDoesNotTakeIt) {
    ui_.close();
    UpdatePtr thread = make();
    EXPECT_TRUE(thread->DoUpdate(false));
    EXPECT_TRUE(restarts_.empty());
    EXPECT_TRUE(log_.has("txAppUpdate",
                         "AppRestart = the UI thread did not take the restart; the new build runs "
                         "from the next start",
                         3));
}

// The program ends while the thread downloads: the download is abandoned, the work file goes,
// the running build stays.
TEST_F(Swap, StopAbandonsADownloadInFlight) {
    offer(kNewBuild + std::string(256 * 1024, 'x'));
    fake_.setFault("DownloadFile", {.paceBytes = 4096, .pacePause = 20ms});
    services::AppUpdateHost h = host();
    h.clock = {};
    auto* thread = new txAppUpdate(std::move(h));
    thread->setServer(fake_.serviceUri());
    thread->setAutoRestart(true);
    thread->RequestUpdate();
    ASSERT_TRUE(thread->Start());
    const fs::path work = program_ / "app.temp.dl";
    const bool inFlight = waitUntil(
        [&] {
            ui_.serve();
            std::error_code ec;
            return fs::file_size(work, ec) > 0 && !ec;
        },
        20s);
    EXPECT_TRUE(inFlight) << "the download never started";
    ASSERT_TRUE(kq::core::freeServing(thread, 20s));
    EXPECT_FALSE(fs::exists(work));
    EXPECT_EQ(fakes::readAll(exe()), kRunningBuild);
    EXPECT_FALSE(fs::exists(program_ / "app.temp.exe"));
    EXPECT_TRUE(restarts_.empty());
    EXPECT_TRUE(
        logged("AppUpdate: GetUpdateFile  Download error: abandoned: the program is ending", 3));
}

}  // namespace
}  // namespace kq::updatetest
