// The swap of the executable and the restart: what every failing step leaves (the running
// build always under its own name), the checks before the swap, and the restart's argument
// vector through the application manager.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/wait_until.h"
#include "update_fixture.h"
#include "xlib/services/identity/txappman.h"
#include "xlib/services/identity/txparams.h"
#include "xlib/services/update/restart_trial.h"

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

    // Nothing changed: the running build under its name, nothing beside it, no update recorded;
    // a check that refused the new build remembers it as refused.
    void expectRunningBuildUntouched(bool refused = false) {
        EXPECT_EQ(fakes::readAll(exe()), kRunningBuild);
        EXPECT_EQ(fakes::writeTimeMs(exe()), kRunningTime);
        EXPECT_FALSE(fs::exists(program_ / "app.temp.exe"));
        EXPECT_FALSE(fs::exists(program_ / "app.temp.dl"));
        if (!refused) {
            EXPECT_FALSE(fs::exists(program_ / "CFG" / "(txAppUpdateCFG).json"));
        } else {
            txAppUpdateCFG saved;
            ASSERT_TRUE(saved.Load());
            EXPECT_FALSE(saved.WasUpdated());
            EXPECT_EQ(saved.UpdateTime(), TDateTime{});
            EXPECT_TRUE(saved.WasRefused(
                services::fromUnixMs(kNewTime),
                static_cast<qint64>(fakes::readAll(server_ / "xApps/app/app").size())));
        }
        EXPECT_TRUE(restarts_.empty());
    }
};

// A step of the swap that the system refuses (a hard link refused, a rename refused) is no fault
// of the build: the running build stays under its name, nothing is refused, and the next check
// puts the build in place.
// One file under two names is the same file; a copy, or a file put in its place, is not.
TEST_F(Swap, SameFileTellsOneFileFromAnother) {
    const fs::path link = program_ / "app.link";
    fs::create_hard_link(exe(), link);
    const fs::path copy = program_ / "app.copy";
    fs::copy_file(exe(), copy);
    struct stat running {};
    struct stat linked {};
    struct stat copied {};
    ASSERT_EQ(::stat(exe().c_str(), &running), 0);
    ASSERT_EQ(::stat(link.c_str(), &linked), 0);
    ASSERT_EQ(::stat(copy.c_str(), &copied), 0);
    EXPECT_TRUE(services::sameFile(running, linked));
    EXPECT_FALSE(services::sameFile(running, copied));
}

TEST_F(Swap, AStepRefusedLeavesTheRunningBuildAndTheNextCheckSwaps) {
    struct Case {
        services::SwapStep step;
        std::string error;
    };
    const std::vector<Case> cases = {
        {services::SwapStep::KeepRunningBuild,
         "Apply: cannot link " + at("app") + " to " + at("app.temp.exe") + ": refused by the test"},
        {services::SwapStep::PutNewBuildInPlace, "Apply: cannot rename " + at("app.temp.dl") +
                                                     " to " + at("app") + ": refused by the test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(services::swapStepName(c.step));
        fs::remove_all(program_ / "CFG");
        fs::remove(program_ / "app.temp.exe");
        fs::remove(program_ / "app.temp.trial");
        fakes::setWriteTimeMs(program_.write("app", kRunningBuild), kRunningTime);
        restarts_.clear();
        failSteps_ = {c.step};
        UpdatePtr thread = make();
        EXPECT_FALSE(thread->DoUpdate(false));
        EXPECT_EQ(thread->error(), c.error);
        EXPECT_EQ(thread->LastResult(), "Could not apply update: " + c.error);
        EXPECT_TRUE(logged("AppUpdate: Could not apply update file", 3));
        expectRunningBuildUntouched();
        failSteps_.clear();
        advance(60000);
        EXPECT_TRUE(thread->DoUpdate(false));
        EXPECT_EQ(fakes::readAll(exe()), kNewBuild);
        EXPECT_EQ(restarts_.size(), 1u);
    }
}

// The swap takes two steps, and the program's path never goes without the running build or
// the new one: the running build gets a second name first, then the new one replaces the path in
// one rename. Never a step that moves the running build away.
TEST_F(Swap, TheStepsKeepARunnableProgramAtThePath) {
    std::vector<std::string> atPath;
    afterStep_ = [&](services::SwapStep) {
        atPath.push_back(fakes::readAll(exe()));
        std::string why;
        EXPECT_TRUE(services::startsHere(exe().string(), services::kStartProbeBound, nullptr, why))
            << why;
    };
    UpdatePtr thread = make();
    ASSERT_TRUE(thread->DoUpdate(false));
    EXPECT_EQ(steps_, (std::vector<services::SwapStep>{services::SwapStep::KeepRunningBuild,
                                                       services::SwapStep::PutNewBuildInPlace}));
    EXPECT_EQ(atPath, (std::vector<std::string>{kRunningBuild, kNewBuild}));
    EXPECT_EQ(fakes::readAll(program_ / "app.temp.exe"), kRunningBuild);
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
    EXPECT_EQ(thread->LastResult(),
              "Could not apply update: " + thread->error() + "; this build is refused");
    expectRunningBuildUntouched(true);
}

// What passes for a program until it has to start: the new build must start here before it
// replaces the running one. Refused, it is not fetched again at the next checks.
TEST_F(Swap, ABuildThatDoesNotStartHereIsRefusedOnce) {
    struct Case {
        std::string name;
        std::string build;
        std::string error;  // how the error begins, after the work file's name
    };
    const std::string work = at("app.temp.dl");
    const std::string elfMagic(
        "\x7f"
        "ELF",
        4);
    const std::vector<Case> cases = {
        {"the ELF magic and garbage", elfMagic + std::string(200, 'x'),
         "Apply: the download is not a program for this system: " + work},
        {"this machine's header and garbage", standinBuild().substr(0, 64) + std::string(200, 'x'),
         "Apply: the download does not start here: " + work + ": "},
        {"an ELF program for another machine", forAnotherMachine(kNewBuild),
         "Apply: the download is not a program for this system: " + work},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(program_ / "CFG");
        offer(c.build);
        const std::size_t before = requestsFor("DownloadFile");
        UpdatePtr thread = make();
        EXPECT_FALSE(thread->DoUpdate(false));
        EXPECT_EQ(thread->error().rfind(c.error, 0), 0u) << thread->error();
        expectRunningBuildUntouched(true);
        for (int check = 0; check < 2; ++check) {
            advance(900000);
            EXPECT_FALSE(thread->DoUpdate(false));
            EXPECT_EQ(thread->LastResult(), "Refused before, waiting for another build");
        }
        EXPECT_EQ(requestsFor("DownloadFile") - before, 1u);
        // A new time on the server is another build: fetched again.
        offer(c.build, kNewTime + 1);
        EXPECT_FALSE(thread->DoUpdate(false));
        EXPECT_EQ(requestsFor("DownloadFile") - before, 2u);
    }
}

// A build that does not end its "--help" within the bound is killed and refused.
TEST_F(Swap, ABuildThatHangsIsStoppedByTheBound) {
    const std::string script = "#!/bin/sh\nsleep 60\n";
    std::string why;
    const fs::path hanging = program_.write("hanging", script);
    fs::permissions(hanging, fs::perms(0755));
    EXPECT_FALSE(
        services::startsHere(hanging.string(), std::chrono::milliseconds(300), nullptr, why));
    EXPECT_EQ(why, "it did not end within 300 ms");
    std::atomic<bool> cancel{true};
    EXPECT_FALSE(services::startsHere(hanging.string(), services::kStartProbeBound, &cancel, why));
    EXPECT_EQ(why, "stopped: the program is ending");
    EXPECT_TRUE(services::startsHere(exe().string(), services::kStartProbeBound, nullptr, why));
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
        // A program that a restart started: the same line again, not one item more.
        {"restarted before",
         {"sleep", "--sleepms=1000", "nosplash=1"},
         true,
         "sleep --sleepms=1000 nosplash=1",
         "",
         {"sleep", "--sleepms=1000", "nosplash=1"}},
        {"restarted before, with its own arguments",
         {"--folder=x", "sleep", "--sleepms=1000", "nosplash=1"},
         true,
         "sleep --sleepms=1000 nosplash=1",
         "",
         {"--folder=x", "sleep", "--sleepms=1000", "nosplash=1"}},
        {"restarted before on the user's request",
         {"sleep", "--sleepms=1000", "nosplash=1", "noHide=1"},
         true,
         "sleep --sleepms=1000 nosplash=1",
         "",
         {"sleep", "--sleepms=1000", "nosplash=1"}},
        {"asked again",
         {"sleep", "--sleepms=1000", "nosplash=1", "noHide=1"},
         true,
         "sleep --sleepms=1000 nosplash=1",
         "noHide=1",
         {"sleep", "--sleepms=1000", "nosplash=1", "noHide=1"}},
        // A start sleep longer than the restart's trial waits for is capped, wherever it stands.
        {"a start sleep above the cap",
         {},
         true,
         "sleep --sleepms=300000 nosplash=1",
         "",
         {"sleep", "--sleepms=120000", "nosplash=1"}},
        {"restarted before with a capped sleep",
         {"sleep", "--sleepms=120000", "nosplash=1"},
         true,
         "sleep --sleepms=300000 nosplash=1",
         "",
         {"sleep", "--sleepms=120000", "nosplash=1"}},
        {"the program's own sleep above the cap",
         {"--folder=x", "sleep", "SLEEPMS=99999999999"},
         true,
         "",
         "",
         {"--folder=x", "sleep", "SLEEPMS=120000"}},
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
        h.restart = [&app](const std::vector<std::string>& a,
                           const services::EnvironmentChanges& environment)
            -> std::optional<services::StartedProcess> {
            if (!app.AppRestart(a, environment)) return std::nullopt;
            return services::StartedProcess(app.lastStarted());
        };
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
    // On trial until the new build comes up; the program watches the process it started.
    const auto trial = thread->pendingRestartTrial();
    ASSERT_TRUE(trial);
    EXPECT_GT(trial->pid, 0);
    EXPECT_EQ(trial->exePath, exe().string());
    EXPECT_EQ(trial->keptPath, at("app.temp.exe"));
    EXPECT_EQ(trial->serverSize, static_cast<qint64>(kNewBuild.size()));
    EXPECT_EQ(services::restartTrialToken(at("app.temp.trial")), trial->token);
    EXPECT_FALSE(trial->token.empty());
    EXPECT_FALSE(thread->cfg()->RestartTrial());
}

// A new build that is not run under watch does not stay: the running build goes back in place,
// and the next check tries again.
TEST_F(RestartThroughAppMan, AFailedStartPutsTheRunningBuildBack) {
    txAppMan app(params_, {(program_ / "missing" / "app").string(), {}});
    int quits = 0;
    app.setQuitHook([&] { ++quits; });
    UpdatePtr thread = makeWith(app);
    thread->cfg()->setTempParam("noHide=1");
    EXPECT_FALSE(thread->DoUpdate(false));
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(
        logged("AppUpdate: no restart into the new build = the new build could not be "
               "started; the kept build is back",
               3));
    EXPECT_EQ(thread->cfg()->TempParam(), "noHide=1");
    EXPECT_FALSE(thread->pendingRestartTrial());
    EXPECT_FALSE(fs::exists(program_ / "app.temp.trial"));
    EXPECT_EQ(fakes::readAll(exe()), kRunningBuild);
    EXPECT_FALSE(thread->cfg()->WasUpdated());
}

// Without a UI thread to take it (the program is ending) there is no restart, and the running
// build goes back.
TEST_F(Swap, NoRestartWhenTheUiDoesNotTakeIt) {
    ui_.close();
    UpdatePtr thread = make();
    EXPECT_FALSE(thread->DoUpdate(false));
    EXPECT_TRUE(restarts_.empty());
    EXPECT_TRUE(log_.has("txAppUpdate",
                         "AppUpdate: no restart into the new build = the UI thread did not take "
                         "the restart; the kept build is back",
                         3));
    EXPECT_EQ(fakes::readAll(exe()), kRunningBuild);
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
