// What keeps an update from leaving the program broken or going round in circles: the start that
// puts right what an update cut short left, the restart on trial until the new build has come
// up, the pause after an applied update, and the services the program trusts with its code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// ---- the restart on trial ---------------------------------------------------------------------

// The old build has swapped the new one in and started it; `arguments` decide how the stand-in
// behaves ("hang": never comes up; nothing: ends at once without coming up).
class Trial : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        offer();
        UpdatePtr thread = make();
        ASSERT_TRUE(thread->DoUpdate(false));
        ASSERT_EQ(fakes::readAll(exe()), kNewBuild);
        trial_ = *thread->pendingRestartTrial();
        txAppUpdateCFG saved;
        ASSERT_TRUE(saved.Load());
        ASSERT_TRUE(saved.RestartTrial());
    }

    services::TrialOutcome watch(const std::vector<std::string>& arguments,
                                 std::chrono::milliseconds bound) {
        const services::SpawnResult started =
            services::spawnProcess(exe().string(), arguments, program_.path().string());
        EXPECT_TRUE(started.ok()) << started.error;
        trial_.pid = started.pid;
        trial_.arguments = {"sleep", "--sleepms=1000", "nosplash=1"};
        return services::watchRestartTrial(
            trial_, bound,
            [this](const std::string& program, const std::vector<std::string>& items) {
                startedAgain_.push_back(program);
                startedAgain_.insert(startedAgain_.end(), items.begin(), items.end());
                return true;
            });
    }

    void expectPutBack() {
        EXPECT_EQ(fakes::readAll(exe()), kRunningBuild);
        EXPECT_FALSE(fs::exists(program_ / "app.temp.exe"));
        txAppUpdateCFG saved;
        ASSERT_TRUE(saved.Load());
        EXPECT_FALSE(saved.RestartTrial());
        EXPECT_FALSE(saved.WasUpdated());
        EXPECT_TRUE(saved.WasRefused(services::fromUnixMs(kNewTime),
                                     static_cast<qint64>(kNewBuild.size())));
        EXPECT_EQ(startedAgain_, (std::vector<std::string>{exe().string(), "sleep",
                                                           "--sleepms=1000", "nosplash=1"}));
        EXPECT_TRUE(
            log_.has("txAppUpdate", "AppUpdate: the kept build is back = " + exe().string(), 1));
    }

    services::RestartTrial trial_;
    std::vector<std::string> startedAgain_;
};

TEST_F(Trial, ANewBuildThatEndsWithoutComingUpIsReplacedByTheKeptOne) {
    EXPECT_EQ(watch({}, 20s), services::TrialOutcome::PutBack);
    expectPutBack();
    EXPECT_TRUE(log_.has(
        "txAppUpdate", "AppUpdate: the new build did not come up = it ended before it came up", 3));
    // The refused build is not fetched again.
    UpdatePtr thread = make();
    EXPECT_FALSE(thread->DoUpdate(false));
    EXPECT_EQ(thread->LastResult(), "Refused before, waiting for another build");
    EXPECT_EQ(requestsFor("DownloadFile"), 1u);
}

TEST_F(Trial, ANewBuildThatDoesNotComeUpInTimeIsEndedAndReplaced) {
    EXPECT_EQ(watch({"hang"}, 500ms), services::TrialOutcome::PutBack);
    EXPECT_EQ(::kill(trial_.pid, 0), -1) << "the new build still runs";
    expectPutBack();
    EXPECT_TRUE(
        log_.has("txAppUpdate", "AppUpdate: the new build did not come up = not within 500 ms", 3));
}

TEST_F(Trial, ANewBuildThatCameUpStays) {
    txAppUpdateCFG settings;
    ASSERT_TRUE(settings.Load());
    settings.setRestartTrial(false);  // as the new build does once it runs
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(watch({"hang"}, 20s), services::TrialOutcome::CameUp);
    EXPECT_EQ(fakes::readAll(exe()), kNewBuild);
    EXPECT_EQ(fakes::readAll(program_ / "app.temp.exe"), kRunningBuild);
    EXPECT_TRUE(startedAgain_.empty());
    ::kill(trial_.pid, SIGKILL);
    ::waitpid(trial_.pid, nullptr, 0);
}

// The new build clears the trial once its event loop runs.
TEST_F(Trial, TheNewBuildClearsTheTrialWhenItComesUp) {
    txAppUpdate* thread = InitAppUpdate(900000, false, host());
    EXPECT_TRUE(thread->cfg()->RestartTrial());
    services::confirmRestartTrial();
    txAppUpdateCFG saved;
    ASSERT_TRUE(saved.Load());
    EXPECT_FALSE(saved.RestartTrial());
    EXPECT_TRUE(saved.WasUpdated());
    ASSERT_TRUE(services::stopAppUpdate());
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
