// The update in a real install folder: two starts of the program in one folder, a settings file
// that cannot be written, a disk that fills up, failures that are no fault of the build followed
// by a good check, an asked-for check that tries a refused build again, and a service URI with
// a password.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_environment.h"
#include "update_fixture.h"
#include "xlib/services/identity/process_spawn.h"
#include "xlib/services/update/app_update_startup.h"
#include "xlib/services/update/restart_trial.h"
#include "xlib/services/update/service_uri.h"

namespace kq::updatetest {
namespace {

namespace fs = std::filesystem;
using services::SwapStep;

constexpr const char* kBusy =
    "Not updated now: another start of the program is updating this folder";

class Folder : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        offer();
    }
    std::string at(const std::string& name) const { return (program_ / name).string(); }

    services::UpdateFolderLock* takeLock() {
        std::string reason;
        lock_ = services::UpdateFolderLock::tryTake(at("app.update.lock"), reason);
        EXPECT_TRUE(lock_) << reason;
        return lock_.get();
    }

    // The names in the program's folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& entry : fs::directory_iterator(program_.path())) {
            all.push_back(entry.path().filename().string());
        }
        std::sort(all.begin(), all.end());
        return all;
    }

    std::unique_ptr<services::UpdateFolderLock> lock_;
};

// ---- two starts in one folder -----------------------------------------------------------------

// A second start (B, made before A's update, so it runs the old build) checks and starts up at
// each step of A's update: it downloads, removes, puts back and records nothing, and says why;
// once A has swapped, B says that a newer build is installed here.
TEST_F(Folder, ASecondStartLeavesAnUpdateUnderWayAlone) {
    UpdatePtr b = make();
    std::vector<std::string> bResults;
    auto secondStart = [&](const std::string& when) {
        SCOPED_TRACE(when);
        const std::string settingsBefore =
            fs::exists(program_ / "CFG" / "(txAppUpdateCFG).json")
                ? fakes::readAll(program_ / "CFG" / "(txAppUpdateCFG).json")
                : "";
        const std::vector<std::string> namesBefore = names();
        const std::size_t downloads = requestsFor("DownloadFile");
        // Its start-up repairs nothing while the lock is held.
        txAppUpdate* started = InitAppUpdate(900000, false, host());
        EXPECT_EQ(started->LastResult(), kBusy);
        EXPECT_TRUE(services::stopAppUpdate());
        // Its check changes nothing either.
        EXPECT_FALSE(b->DoUpdate(false));
        bResults.push_back(b->LastResult());
        EXPECT_EQ(names(), namesBefore);
        EXPECT_EQ(requestsFor("DownloadFile"), downloads);
        if (!settingsBefore.empty()) {
            EXPECT_EQ(fakes::readAll(program_ / "CFG" / "(txAppUpdateCFG).json"), settingsBefore);
        }
    };
    afterStep_ = [&](SwapStep step) { secondStart(services::swapStepName(step)); };
    UpdatePtr a = make();
    ASSERT_TRUE(a->DoUpdate(false));
    secondStart("during the trial");
    EXPECT_EQ(bResults, (std::vector<std::string>{
                            kBusy,  // after the running build got its second name
                            "A newer build is installed; restart the program to run it",
                            "A newer build is installed; restart the program to run it"}));
    EXPECT_TRUE(
        logged("AppUpdate: not updating now: another start of the program is updating "
               "this folder; checking again later"));
    // A's update whole: the new build in place, the running one kept, the trial open.
    EXPECT_EQ(fakes::readAll(exe()), kNewBuild);
    EXPECT_EQ(fakes::readAll(program_ / "app.temp.exe"), kRunningBuild);
    EXPECT_TRUE(fs::exists(program_ / "app.temp.trial"));
    txAppUpdateCFG saved;
    ASSERT_TRUE(saved.Load());
    EXPECT_TRUE(saved.WasUpdated());
}

// While another start downloads (its work file locked), a check or a start-up touches nothing;
// once it is gone the next check updates.
TEST_F(Folder, WhileAnotherStartHoldsTheLockNothingIsDoneAndTheNextCheckUpdates) {
    takeLock();
    services::UpdateWorkFile work(at("app.temp.dl"));
    ASSERT_TRUE(work.write("the first bytes"));
    fs::rename(exe(), program_ / "app.temp.exe");  // as if cut short between two steps
    txAppUpdate* started = InitAppUpdate(900000, false, host());
    EXPECT_TRUE(fs::exists(program_ / "app.temp.dl"));
    EXPECT_FALSE(fs::exists(exe())) << "repaired under the other start's feet";
    EXPECT_TRUE(log_.has("txAppUpdate",
                         "AppUpdate: nothing put right at the start = another start of the "
                         "program is updating this folder",
                         1));
    EXPECT_EQ(started->LastResult(), kBusy);
    EXPECT_TRUE(services::stopAppUpdate());
    fs::rename(program_ / "app.temp.exe", exe());

    UpdatePtr thread = make();
    EXPECT_FALSE(thread->DoUpdate(false));
    EXPECT_EQ(thread->LastResult(), kBusy);
    EXPECT_EQ(requestsFor("DownloadFile"), 0u);
    work.discard();
    lock_.reset();
    advance(60000);
    EXPECT_TRUE(thread->DoUpdate(false));
    EXPECT_EQ(fakes::readAll(exe()), kNewBuild);
}

// ---- the trial cannot depend on the settings file ---------------------------------------------

// A read-only settings file: the update goes on, the trial lives beside the program, and a new
// build that does not come up is replaced all the same.
TEST_F(Folder, AReadOnlySettingsFileDoesNotVoidTheTrial) {
    const fs::path settings = program_.write("CFG/(txAppUpdateCFG).json", "{\"LogEnable\":true}");
    fs::permissions(settings, fs::perms(0444));
    UpdatePtr thread = make();
    ASSERT_TRUE(thread->DoUpdate(false));
    EXPECT_TRUE(
        logged("AppUpdate: cannot save the update record = the settings file cannot be "
               "written",
               3));
    services::RestartTrial trial = *thread->pendingRestartTrial();
    ASSERT_TRUE(fs::exists(program_ / "app.temp.trial"));
    const services::SpawnResult started = services::spawnProcess(exe().string(), {}, "");
    ASSERT_TRUE(started.ok());
    trial.pid = started.pid;
    std::string refusal;
    EXPECT_EQ(services::watchRestartTrial(
                  trial, std::chrono::seconds(20),
                  [&refusal](const std::string&, const std::vector<std::string>&,
                             const services::EnvironmentChanges& environment) {
                      for (const services::EnvironmentChange& change : environment) {
                          if (change.name == services::kRefusedBuildVariable && change.value) {
                              refusal = *change.value;
                          }
                      }
                      return true;
                  }),
              services::TrialOutcome::PutBack);
    EXPECT_EQ(fakes::readAll(exe()), kRunningBuild);
    EXPECT_EQ(fakes::readAll(settings), "{\"LogEnable\":true}");
    // The kept build, started again, knows the refusal the file could not keep: no loop.
    trial = {};
    thread.reset();
    ::setenv(services::kRefusedBuildVariable, refusal.c_str(), 1);
    txAppUpdate* kept = InitAppUpdate(900000, false, host());
    EXPECT_EQ(childEnvironment(program_ / "env.txt").count(services::kRefusedBuildVariable), 0u)
        << "not passed on";
    ::unsetenv(services::kRefusedBuildVariable);
    kept->setServer(fake_.serviceUri());
    EXPECT_FALSE(kept->DoUpdate(false));
    EXPECT_EQ(kept->LastResult(), "Refused before, waiting for another build");
    EXPECT_EQ(requestsFor("DownloadFile"), 1u);
    EXPECT_TRUE(services::stopAppUpdate());
}

// The disk fills up right after the swap: the trial cannot be written, so there is no restart;
// the running build goes back, the status says why, and the next check tries again.
TEST_F(Folder, AFullDiskAfterTheSwapMeansNoRestart) {
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    afterStep_ = [&](SwapStep step) {
        if (step != SwapStep::PutNewBuildInPlace) return;
        struct rlimit full = before;
        full.rlim_cur = 0;  // no file grows any more: writes fail with EFBIG
        ::setrlimit(RLIMIT_FSIZE, &full);
    };
    UpdatePtr thread = make();
    EXPECT_FALSE(thread->DoUpdate(false));
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(restarts_.empty());
    EXPECT_EQ(fakes::readAll(exe()), kRunningBuild);
    EXPECT_FALSE(fs::exists(program_ / "app.temp.trial"));
    EXPECT_EQ(
        thread->LastResult().rfind("Not restarted: the restart trial cannot be recorded (", 0), 0u)
        << thread->LastResult();
    afterStep_ = {};
    advance(60000);
    EXPECT_TRUE(thread->DoUpdate(false));
    EXPECT_EQ(restarts_.size(), 1u);
}

// ---- failures that are no fault of the build --------------------------------------------------

// Each is a failure of that attempt: nothing is refused and the next check updates.
TEST_F(Folder, EachFailureOfAnAttemptIsFollowedByAGoodCheck) {
    struct Case {
        std::string name;
        std::string faultOn;
        fakes::FileServiceFault fault;
        std::vector<SwapStep> failSteps;
        bool startFails = false;
    };
    const std::vector<Case> cases = {
        {"a cut transfer", "DownloadFile", {.cutBody = true}, {}},
        {"a transfer refused", "DownloadFile", {.status = 503}, {}},
        {"a hard link refused", "", {}, {SwapStep::KeepRunningBuild}},
        {"the rename refused", "", {}, {SwapStep::PutNewBuildInPlace}},
        {"the new build not started", "", {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(program_ / "CFG");
        fs::remove(program_ / "app.temp.exe");
        fs::remove(program_ / "app.temp.trial");
        fakes::setWriteTimeMs(program_.write("app", kRunningBuild), kRunningTime);
        restarts_.clear();
        fake_.clearFaults();
        if (!c.faultOn.empty()) fake_.setFault(c.faultOn, c.fault);
        failSteps_ = c.failSteps;
        restartAnswer_ = !c.startFails;
        UpdatePtr thread = make();
        EXPECT_FALSE(thread->DoUpdate(false));
        EXPECT_EQ(fakes::readAll(exe()), kRunningBuild);
        EXPECT_FALSE(thread->cfg()->WasRefused(services::fromUnixMs(kNewTime),
                                               static_cast<qint64>(kNewBuild.size())));
        fake_.clearFaults();
        failSteps_.clear();
        restartAnswer_ = true;
        advance(60000);
        EXPECT_TRUE(thread->DoUpdate(false)) << thread->LastResult();
        EXPECT_EQ(fakes::readAll(exe()), kNewBuild);
    }
}

// A refused build waits for another at timed checks; a check the user asks for ("Check for new
// version now", a click on "Update Available") tries it again and says what happened.
TEST_F(Folder, AnAskedForCheckTriesARefusedBuildAgain) {
    UpdatePtr thread = make();
    thread->cfg()->SetRefused(services::fromUnixMs(kNewTime),
                              static_cast<qint64>(kNewBuild.size()));
    EXPECT_FALSE(thread->DoUpdate(false));
    EXPECT_EQ(thread->LastResult(), "Refused before, waiting for another build");
    thread->RequestUpdate();
    EXPECT_TRUE(thread->Pass());
    EXPECT_TRUE(logged("AppUpdate: trying the build refused before again, as asked"));
    EXPECT_EQ(log_.count("AppUpdate: trying the build refused before again, as asked"), 1)
        << "once for the check";
    EXPECT_EQ(fakes::readAll(exe()), kNewBuild);
    EXPECT_EQ(restarts_.size(), 1u);
}

// ---- the service's credentials ----------------------------------------------------------------

TEST(ServiceCredentials, UserAndPasswordAreMasked) {
    struct Case {
        std::string uri;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"https://files.example.net:90/api", "https://files.example.net:90/api"},
        {"https://user:secret@files.example.net:90/api",
         "https://***:***@files.example.net:90/api"},
        {"https://user@files.example.net/api", "https://***@files.example.net/api"},
        {"http://u:p@127.0.0.1/a@b", "http://***:***@127.0.0.1/a@b"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(services::maskUriCredentials(c.uri), c.shown) << c.uri;
}

// In a message: the whole URI, and the user part as an error quotes the authority (a password may
// hold an '@'); the user's name alone, not followed by '@', is no credential.
TEST(ServiceCredentials, AMessageShowsNeitherUserNorPassword) {
    struct Case {
        std::string uri;
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"https://u:p@h/api", "GET https://u:p@h/api failed", "GET https://***:***@h/api failed"},
        {"https://me@corp:pw@host/api", "connect to me@corp:pw@host refused",
         "connect to ***:***@host refused"},
        {"https://me@corp:pw@host/api", "GET https://me@corp:pw@host/api failed",
         "GET https://***:***@host/api failed"},
        {"https://alice@host/api", "alice: alice@host refused", "alice: ***@host refused"},
        {"https://host/api", "me@host refused", "me@host refused"},
        {"https://@host/api", "a@b at https://@host/api", "a@b at https://***@host/api"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(services::maskCredentialsIn(c.text, c.uri), c.shown) << c.uri << " " << c.text;
}

// Neither a log record nor the settings the version window shows carry the password; the file
// keeps it, and the client uses it.
TEST_F(Folder, APasswordInTheServiceUriReachesNoLogRecord) {
    const std::string uri =
        "http://kq-user:s3cr3t-pw@127.0.0.1:" + std::to_string(fake_.port()) + "/api";
    program_.write("CFG/(txAppUpdateCFG).json", "{\"Server\":\"" + uri + "\"}");
    ::setenv(services::kUpdateServiceVariable, uri.c_str(), 1);
    txAppUpdate* thread = InitAppUpdate(900000, false, host());
    ::unsetenv(services::kUpdateServiceVariable);
    ASSERT_EQ(thread->serviceUri(), uri);
    thread->DoUpdate(false);
    EXPECT_EQ(thread->Server().find("s3cr3t"), std::string::npos);
    EXPECT_EQ(thread->cfg()->Server().find("s3cr3t"), std::string::npos);
    EXPECT_TRUE(thread->cfg()->Save());
    EXPECT_NE(fakes::readAll(program_ / "CFG" / "(txAppUpdateCFG).json").find("s3cr3t-pw"),
              std::string::npos);
    ASSERT_TRUE(services::stopAppUpdate());
    ASSERT_FALSE(log_.records().empty());
    for (const kq::log::LogRecord& r : log_.records()) {
        const std::string all = r.text + std::string(r.data.begin(), r.data.end()) +
                                std::string(r.messageData.begin(), r.messageData.end());
        EXPECT_EQ(all.find("s3cr3t"), std::string::npos) << r.text;
        EXPECT_EQ(all.find("kq-user"), std::string::npos) << r.text;
    }
}

}  // namespace
}  // namespace kq::updatetest
