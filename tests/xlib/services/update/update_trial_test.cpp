// What keeps an update from leaving the program broken or going round in circles: the start that
// puts right what an update cut short left, the restart on trial until the new build has come
// up, the pause after an applied update, and the services the program trusts with its code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_environment.h"
#include "support/odd_files.h"
#include "update_fixture.h"
#include "xlib/services/identity/process_spawn.h"
#include "xlib/services/update/app_update_startup.h"
#include "xlib/services/update/restart_trial.h"
#include "xlib/services/update/service_uri.h"

namespace kq::updatetest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---- the next start ---------------------------------------------------------------------------

class NextStart : public UpdateTest {
protected:
    std::vector<std::string> repair() {
        return services::repairInterruptedUpdate(exe().string(),
                                                 (program_ / "app.temp.exe").string(),
                                                 (program_ / "app.temp.dl").string());
    }
};

TEST_F(NextStart, RemovesTheWorkFileADeadDownloadLeft) {
    program_.write("app.temp.dl", "half of a build");
    const auto done = repair();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].rfind("removed the work file ", 0), 0u) << done[0];
    EXPECT_FALSE(fs::exists(program_ / "app.temp.dl"));
    EXPECT_EQ(fakes::readAll(exe()), kRunningBuild);
}

// Another start of the program is downloading: its work file stays.
TEST_F(NextStart, KeepsTheWorkFileOfALiveDownload) {
    services::UpdateWorkFile work((program_ / "app.temp.dl").string());
    ASSERT_TRUE(work.ok()) << work.error();
    ASSERT_TRUE(work.write("the first bytes"));
    const auto done = repair();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].rfind("kept the work file ", 0), 0u) << done[0];
    EXPECT_TRUE(fs::exists(program_ / "app.temp.dl"));
    // And a check of this start does not take it over.
    offer();
    UpdatePtr thread = make();
    EXPECT_FALSE(thread->DoUpdate(false));
    EXPECT_EQ(thread->error().rfind("Download error local: ", 0), 0u) << thread->error();
    EXPECT_TRUE(fs::exists(program_ / "app.temp.dl"));
    EXPECT_EQ(requestsFor("DownloadFile"), 0u);
}

TEST_F(NextStart, PutsTheKeptBuildBackWhenThePathIsEmpty) {
    fs::rename(exe(), program_ / "app.temp.exe");
    program_.write("app.temp.dl", "the new build, not yet in place");
    const auto done = repair();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(fakes::readAll(exe()), kRunningBuild);
    EXPECT_FALSE(fs::exists(program_ / "app.temp.exe"));
    EXPECT_FALSE(fs::exists(program_ / "app.temp.dl"));
}

TEST_F(NextStart, NothingToDoAfterAWholeUpdate) {
    std::error_code ec;
    fs::create_hard_link(exe(), program_ / "app.temp.exe", ec);
    ASSERT_FALSE(ec);
    EXPECT_TRUE(repair().empty());
    EXPECT_EQ(fakes::readAll(exe()), kRunningBuild);
    EXPECT_TRUE(fs::exists(program_ / "app.temp.exe"));
}

// A start given a trial token reads the trial file on the UI thread: a named pipe there (no writer)
// or a device does not hold the start, and a file larger than a trial file is not one.
TEST_F(NextStart, AnOddTrialFileDoesNotHoldTheStart) {
    const fs::path trialFile = program_ / "app.temp.trial";
    ::setenv(services::kRestartTrialVariable, "4242-0123456789abcdef", 1);
    for (const OddFile kind : allOddFiles()) {
        SCOPED_TRACE(oddFileName(kind));
        ASSERT_TRUE(oddFile(trialFile, kind));
        std::future<txAppUpdate*> start =
            std::async(std::launch::async, [this] { return InitAppUpdate(900000, false, host()); });
        const bool wentOn = start.wait_for(10s) == std::future_status::ready;
        if (!wentOn) ::close(::open(trialFile.c_str(), O_WRONLY | O_NONBLOCK));  // let it go
        EXPECT_TRUE(wentOn) << "the start waited on the trial file";
        start.get();
        ASSERT_TRUE(services::stopAppUpdate());
    }
    ::unsetenv(services::kRestartTrialVariable);
    struct Case {
        std::string name;
        std::string bytes;
        std::string token;
    };
    const std::string token = "4242-0123456789abcdef";
    const std::vector<Case> cases = {
        {"a token and its newline", token + "\n", token},
        {"a token alone", token, token},
        {"a token and more lines", token + "\nmore\n", token},
        {"larger than a trial file", token + "\n" + std::string(services::kTrialFileBytes, 'x'),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        program_.write("app.temp.trial", c.bytes);
        EXPECT_EQ(services::restartTrialToken(trialFile.string()), c.token);
    }
}

// ---- the restart on trial ---------------------------------------------------------------------

// The old build has swapped the new one in and started it; `arguments` decide how the stand-in
// behaves ("up": comes up and stays; "hang": never comes up; "--sleepms=abc": refuses its
// command line; nothing: ends at once without coming up).
class Trial : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        update();
    }
    // The old build's update, from a folder with the running build alone.
    void update() {
        trial_ = {};  // the last trial's lock goes
        for (const char* name : {"app.temp.exe", "app.temp.trial", "CFG"}) {
            fs::remove_all(program_ / name);
        }
        fakes::setWriteTimeMs(program_.write("app", kRunningBuild), kRunningTime);
        offer();
        UpdatePtr thread = make();
        ASSERT_TRUE(thread->DoUpdate(false));
        ASSERT_EQ(fakes::readAll(exe()), kNewBuild);
        trial_ = *thread->pendingRestartTrial();
        ASSERT_TRUE(fs::exists(program_ / "app.temp.trial"));
        ASSERT_TRUE(trial_.lock) << "the folder's update lock goes with the trial";
        trial_.arguments = {"sleep", "--sleepms=1000", "nosplash=1"};
        trial_.plainArguments = {};
    }
    void TearDown() override {
        if (trial_.pid > 0) {
            ::kill(trial_.pid, SIGKILL);
            ::waitpid(trial_.pid, nullptr, 0);
        }
        ::unsetenv(services::kRestartTrialVariable);
        UpdateTest::TearDown();
    }

    // Starts the new build as the restart does: the trial's token in its environment.
    void startNewBuild(const std::vector<std::string>& arguments) {
        const services::SpawnResult started =
            services::spawnProcess(exe().string(), arguments, program_.path().string(),
                                   {{services::kRestartTrialVariable, trial_.token}});
        ASSERT_TRUE(started.ok()) << started.error;
        trial_.pid = started.pid;
    }

    services::TrialOutcome watch(const std::vector<std::string>& arguments,
                                 std::chrono::milliseconds bound,
                                 const std::atomic<bool>* stop = nullptr) {
        startNewBuild(arguments);
        return watchStarted(bound, stop);
    }
    services::TrialOutcome watchStarted(std::chrono::milliseconds bound,
                                        const std::atomic<bool>* stop = nullptr) {
        const services::TrialOutcome outcome = services::watchRestartTrial(
            trial_, bound,
            [this](const std::string& program, const std::vector<std::string>& items,
                   const services::EnvironmentChanges& environment) {
                startedAgain_.push_back(program);
                startedAgain_.insert(startedAgain_.end(), items.begin(), items.end());
                toldPlain_ = std::any_of(environment.begin(), environment.end(), [](auto& c) {
                    return c.name == services::kPlainRestartVariable && c.value;
                });
                return true;
            },
            stop);
        if (outcome != services::TrialOutcome::CameUp) trial_.pid = 0;  // ended by the watch
        return outcome;
    }

    // The kept build is back and the update undone; the new build refused only when `refused`.
    void expectPutBack(bool refused) {
        EXPECT_EQ(fakes::readAll(exe()), kRunningBuild);
        EXPECT_FALSE(fs::exists(program_ / "app.temp.exe"));
        EXPECT_FALSE(fs::exists(program_ / "app.temp.trial"));
        EXPECT_FALSE(fs::exists(program_ / "app.temp.trial.end"));
        txAppUpdateCFG saved;
        ASSERT_TRUE(saved.Load());
        EXPECT_FALSE(saved.WasUpdated());
        EXPECT_EQ(
            saved.WasRefused(services::fromUnixMs(kNewTime), static_cast<qint64>(kNewBuild.size())),
            refused);
        EXPECT_TRUE(
            log_.has("txAppUpdate", "AppUpdate: the kept build is back = " + exe().string(), 1));
    }

    services::RestartTrial trial_;
    std::vector<std::string> startedAgain_;
    bool toldPlain_ = false;  // the kept build was started with KQ3_PLAIN_RESTART
};

// How a new build that does not come up ends, and what follows: refused only when the build is
// at fault; the kept build started again (without the restart parameters when the new build
// refused its command line, and told to restart without them too), except after a stop of this
// program. A build that refuses the command line without the restart parameters, the kept
// build's own, is at fault.
TEST_F(Trial, ANewBuildThatDoesNotComeUpIsReplacedByTheKeptOne) {
    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        std::chrono::milliseconds bound;
        std::string why;  // the log line's value
        bool refused;
        std::vector<std::string> startedWith;
        bool toldPlain = false;
        bool plainRestart = false;  // the restart went without the restart parameters
    };
    const std::vector<std::string> again = {exe().string(), "sleep", "--sleepms=1000",
                                            "nosplash=1"};
    const std::vector<Case> cases = {
        {"it ends on its own", {}, 20s, "it ended before it came up", true, again},
        {"it does not come up in time", {"hang"}, 500ms, "not within 500 ms", true, again},
        {"it refuses its command line",
         {"--sleepms=abc"},
         20s,
         "it refused its command line",
         false,
         {exe().string()},
         true},
        {"it refuses the command line without the restart parameters",
         {"--sleepms=abc"},
         20s,
         "it refused its command line without the restart parameters",
         true,
         {exe().string()},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name != cases.front().name) update();
        if (c.plainRestart) trial_.arguments = trial_.plainArguments;
        startedAgain_.clear();
        EXPECT_EQ(watch(c.arguments, c.bound), services::TrialOutcome::PutBack);
        expectPutBack(c.refused);
        EXPECT_TRUE(
            log_.has("txAppUpdate", "AppUpdate: the new build did not come up = " + c.why, 3));
        EXPECT_EQ(startedAgain_, c.startedWith);
        EXPECT_EQ(toldPlain_, c.toldPlain);
        EXPECT_EQ(std::getenv(services::kPlainRestartVariable), nullptr) << "for that start only";
        fs::remove_all(program_ / "CFG");
        log_.clear();
    }
}

// A signal that ends the new build during its start sleep is no fault of the build.
TEST_F(Trial, ANewBuildEndedByASignalIsNotRefused) {
    startNewBuild({"hang"});
    std::thread stopper([pid = trial_.pid] {
        std::this_thread::sleep_for(300ms);
        ::kill(pid, SIGTERM);
    });
    EXPECT_EQ(watchStarted(20s), services::TrialOutcome::PutBack);
    stopper.join();
    expectPutBack(false);
}

// SIGTERM to the old build during the wait: the kept build is back before it ends, well within
// the 2 s of a stop, and nothing is started.
TEST_F(Trial, AStopSignalDuringTheWaitPutsTheKeptBuildBackAtOnce) {
    services::TrialStopSignals stopSignals;
    std::thread stopper([] {
        std::this_thread::sleep_for(300ms);
        ::kill(::getpid(), SIGTERM);
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(watch({"hang"}, 30s, stopSignals.stopRequested()), services::TrialOutcome::Stopped);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    stopper.join();
    expectPutBack(false);
    EXPECT_TRUE(startedAgain_.empty());
}

TEST_F(Trial, ANewBuildThatCameUpStays) {
    EXPECT_EQ(watch({"up"}, 20s), services::TrialOutcome::CameUp);
    EXPECT_EQ(fakes::readAll(exe()), kNewBuild);
    EXPECT_EQ(fakes::readAll(program_ / "app.temp.exe"), kRunningBuild);
    EXPECT_FALSE(fs::exists(program_ / "app.temp.trial"));
    EXPECT_TRUE(startedAgain_.empty());
}

// The trial asks for a start sleep: the bound covers it (within a limit), wherever it stands.
TEST(TrialBound, CoversTheStartSleepAskedFor) {
    struct Case {
        std::vector<std::string> arguments;
        std::chrono::milliseconds bound;
    };
    const std::vector<Case> cases = {
        {{"sleep", "--sleepms=1000", "nosplash=1"}, services::kRestartTrialBound + 1000ms},
        {{"sleep", "--sleepms=45000"}, services::kRestartTrialBound + 45000ms},
        {{"sleep", "SLEEPMS=2000"}, services::kRestartTrialBound + 2000ms},
        {{"sleep", "--sleepms=99999999"},
         services::kRestartTrialBound + services::kLongestStartSleep},
        {{"sleep", "--sleepms=abc"}, services::kRestartTrialBound},
        {{"--folder=x", "--sleepms=5000"}, services::kRestartTrialBound + 5000ms},
        {{"--folder=x", "sleep", "--sleepms=5000", "nosplash=1"},
         services::kRestartTrialBound + 5000ms},
        {{"nosplash=1", "sleep", "--sleepms=99999999999"},
         services::kRestartTrialBound + services::kLongestStartSleep},
        {{"sleep", "--sleepms=3000", "--sleepms=1000"}, services::kRestartTrialBound + 3000ms},
        {{}, services::kRestartTrialBound},
    };
    for (const Case& c : cases) {
        services::RestartTrial trial;
        trial.arguments = c.arguments;
        EXPECT_EQ(trial.bound(), c.bound) << testing::PrintToString(c.arguments);
    }
}

// The kept build started again after its new build refused the restart parameters restarts
// without them, even when the settings cannot be written: the next restart comes up.
TEST_F(UpdateTest, AStartToldTheRestartParametersWereRefusedRestartsWithoutThem) {
    offer();
    ::setenv(services::kPlainRestartVariable, "1", 1);
    txAppUpdate* thread = InitAppUpdate(900000, false, host());
    EXPECT_EQ(childEnvironment(program_ / "env.txt").count(services::kPlainRestartVariable), 0u)
        << "not passed on";
    ::unsetenv(services::kPlainRestartVariable);
    EXPECT_TRUE(logged(
        "AppUpdate: this start restarts without the restart parameters = the new build refused "
        "them at the restart that started this one"));
    thread->setServer(fake_.serviceUri());
    EXPECT_EQ(thread->cfg()->RestartParams(), txAppUpdateCFG::kDefaultRestartParams);
    ASSERT_TRUE(thread->DoUpdate(false));
    ASSERT_EQ(restarts_.size(), 1u);
    EXPECT_TRUE(restarts_[0].empty()) << testing::PrintToString(restarts_[0]);
    EXPECT_TRUE(
        logged("AppUpdate: the restart goes without the restart parameters = the new "
               "build refused them at the restart before this start"));
    EXPECT_EQ(thread->cfg()->RestartParams(), txAppUpdateCFG::kDefaultRestartParams)
        << "the settings keep them";
    ASSERT_TRUE(services::stopAppUpdate());
}

// A start sleep above what a trial waits for is capped in the restart's arguments, so a good
// build is not refused for its own sleep.
TEST_F(UpdateTest, AStartSleepTheTrialCannotCoverIsCapped) {
    offer();
    UpdatePtr thread = make();
    thread->cfg()->setRestartParams("sleep --sleepms=300000 nosplash=1");
    ASSERT_TRUE(thread->DoUpdate(false));
    ASSERT_EQ(restarts_.size(), 1u);
    EXPECT_EQ(restarts_[0], (std::vector<std::string>{"sleep", "--sleepms=120000", "nosplash=1"}));
    EXPECT_TRUE(logged("AppUpdate: the start sleep is capped at 120000 ms = --sleepms=300000"));
    const std::optional<services::RestartTrial> trial = thread->pendingRestartTrial();
    ASSERT_TRUE(trial);
    EXPECT_EQ(trial->bound(), services::kRestartTrialBound + services::kLongestStartSleep);
}

// The restart gives the new build the trial's token, and nothing else of its own.
TEST_F(Trial, TheRestartGivesTheNewBuildItsToken) {
    ASSERT_EQ(restartEnvironments_.size(), 1u);
    ASSERT_EQ(restartEnvironments_[0].size(), 1u);
    EXPECT_EQ(restartEnvironments_[0][0].name, services::kRestartTrialVariable);
    EXPECT_EQ(restartEnvironments_[0][0].value, trial_.token);
}

// The new build ends its trial once it has come up, when the trial is the one that started it;
// its old build still watches (and holds the folder's lock).
TEST_F(Trial, TheNewBuildEndsItsTrialWhenItComesUp) {
    ::setenv(services::kRestartTrialVariable, trial_.token.c_str(), 1);
    InitAppUpdate(900000, false, host());
    EXPECT_EQ(childEnvironment(program_ / "env.txt").count(services::kRestartTrialVariable), 0u)
        << "not passed on";
    EXPECT_TRUE(fs::exists(program_ / "app.temp.trial"));
    services::confirmRestartTrial();
    EXPECT_FALSE(fs::exists(program_ / "app.temp.trial"));
    EXPECT_TRUE(logged("AppUpdate: this build came up after the restart"));
    ASSERT_TRUE(services::stopAppUpdate());
}

// A start that finds the trial open while no process holds the folder's lock (the old build was
// killed during its wait): another start puts the kept build back; the new build itself takes
// the trial over and ends it once it is up.
TEST_F(Trial, AStartFindingATrialLeftOpenActsOnIt) {
    trial_.lock.reset();  // the old build is gone
    {
        SCOPED_TRACE("the new build itself");
        ::setenv(services::kRestartTrialVariable, trial_.token.c_str(), 1);
        txAppUpdate* thread = InitAppUpdate(900000, false, host());
        EXPECT_EQ(fakes::readAll(exe()), kNewBuild);
        std::string busy;
        EXPECT_FALSE(services::UpdateFolderLock::tryTake(thread->LockFile(), busy))
            << "held until it is up";
        services::confirmRestartTrial();
        EXPECT_FALSE(fs::exists(program_ / "app.temp.trial"));
        EXPECT_TRUE(services::UpdateFolderLock::tryTake(thread->LockFile(), busy)) << busy;
        ASSERT_TRUE(services::stopAppUpdate());
        ::unsetenv(services::kRestartTrialVariable);  // that start's own
    }
    {
        SCOPED_TRACE("another start");
        update();
        trial_.lock.reset();
        txAppUpdate* thread = InitAppUpdate(900000, false, host());
        EXPECT_EQ(fakes::readAll(exe()), kRunningBuild);
        EXPECT_FALSE(fs::exists(program_ / "app.temp.trial"));
        EXPECT_FALSE(fs::exists(program_ / "app.temp.exe"));
        EXPECT_EQ(thread->LastResult(),
                  "An update that did not finish was undone; restart the program to run the kept "
                  "build");
        // No update is claimed that was undone.
        EXPECT_FALSE(thread->cfg()->WasUpdated());
        txAppUpdateCFG saved;
        ASSERT_TRUE(saved.Load());
        EXPECT_FALSE(saved.WasUpdated());
        ASSERT_TRUE(services::stopAppUpdate());
    }
}

// ---- no loop ----------------------------------------------------------------------------------

// The server's time moves on at every look. After an update the new build applies no further
// one before a full check interval, at least a minute, has passed.
TEST_F(UpdateTest, NoFurtherUpdateBeforeAFullIntervalAfterAnUpdate) {
    struct Case {
        std::string name;
        int interval;
        std::int64_t gapMs;
    };
    const std::vector<Case> cases = {
        {"a short interval: a minute", 3000, 60000},
        {"no timed checks: a minute", 0, 60000},
        {"a long interval: the interval", 900000, 900000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(program_ / "CFG");
        fakes::setWriteTimeMs(program_.write("app", kRunningBuild), kRunningTime);
        std::int64_t serverTime = kNewTime;
        offer(kNewBuild, serverTime);
        const std::size_t before = requestsFor("DownloadFile");
        ASSERT_TRUE(make()->DoUpdate(false));

        UpdatePtr next = make();  // the new build, started by the restart
        next->setCheckInterval(c.interval);
        for (std::int64_t waited = 0; waited + 1000 < c.gapMs; waited += c.gapMs / 4) {
            offer(kNewBuild, serverTime += 1000);
            EXPECT_FALSE(next->DoUpdate(false));
            EXPECT_EQ(next->LastResult(), "Updated recently, the next update waits");
            advance(c.gapMs / 4);
        }
        EXPECT_EQ(requestsFor("DownloadFile") - before, 1u);
        advance(c.gapMs);
        offer(kNewBuild, serverTime += 1000);
        EXPECT_TRUE(next->DoUpdate(false));
        EXPECT_EQ(requestsFor("DownloadFile") - before, 2u);
        clock_ = TDateTime{45413.5};
    }
}

// ---- trusted services -------------------------------------------------------------------------

TEST(UpdateServiceTrust, PlainHttpOnlyOnThisMachine) {
    struct Case {
        std::string uri;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"https://files.example.net:90/api", true},
        {"HTTPS://files.example.net/api", true},
        {"http://127.0.0.1:9/api", true},
        {"http://127.9.8.7/api", true},
        {"http://localhost:8080/api", true},
        {"http://LOCALHOST/api", true},
        {"http://[::1]:90/api", true},
        {"http://user@127.0.0.1/api", true},
        {"http://files.example.net:90/api", false},
        {"http://10.0.0.5/api", false},
        {"http://128.0.0.1/api", false},
        {"http://127.0.0.1.example.net/api", false},
        {"http://localhost.example.net/api", false},
        {"http://127.0.0.1@files.example.net/api", false},
        {"http://[::2]/api", false},
        {"ftp://127.0.0.1/", false},
        {"https:///api", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(services::updateServiceProblem(c.uri).empty(), c.accepted)
            << services::updateServiceProblem(c.uri);
    }
}

// Set by other means than the start-up, a plain service elsewhere still gets no request.
TEST_F(UpdateTest, APlainServiceElsewhereGetsNoRequest) {
    offer();
    UpdatePtr thread = make();
    thread->setServer("http://files.example.net:" + std::to_string(fake_.port()) + "/api");
    thread->RequestUpdate();
    thread->Pass();
    EXPECT_EQ(thread->CheckCount(), 1);
    EXPECT_EQ(thread->LastResult(), "Could not find app on server");
    EXPECT_EQ(thread->error().rfind("Update service http://files.example.net:", 0), 0u)
        << thread->error();
    EXPECT_TRUE(fake_.requests().empty());
    EXPECT_FALSE(thread->Connected());
    EXPECT_EQ(fakes::readAll(exe()), kRunningBuild);
}

}  // namespace
}  // namespace kq::updatetest
