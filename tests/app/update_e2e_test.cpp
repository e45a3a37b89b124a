// The self-update end to end, with two real builds of the program: build 1 runs in a temporary
// folder against the fake file service, which offers build 2 with a later time. Build 1 swaps
// build 2 in and starts it; build 2 finds itself up to date. When the new build cannot be had
// (its body cut short, a wrong size, a folder that cannot be written), build 1 stays in place
// and runs on.
//
// The test process is the "subreaper" of what it starts: when build 1 ends, the build 2 it
// started becomes the test's child, so the test can examine it and end it.
#include "update_program_fixture.h"

namespace kq::apptest {
namespace {

TEST_F(UpdateProgramTest, BuildOneBecomesBuildTwoAndRestartsOnce) {
    const std::string build1 = readFile(KQ3SWITCH_BUILD1);
    const std::string build2 = readFile(KQ3SWITCH_BUILD2);
    ASSERT_NE(build1, build2);
    // Timed checks 3 s apart: should a check fail on a busy machine (a call past its bound of
    // seconds, kq::http::kCallTimeouts), the next comes soon rather than after the usual minute.
    std::ofstream(dir_ / "CFG" / "(txAppUpdateCFG).json") << R"({"CheckInterval":3000})";
    launchFirstBuild();
    const pid_t first = first_->pid();

    // Build 1 checks at once, swaps and restarts: it ends by itself.
    const auto code = first_->waitExit(kBound);
    ASSERT_TRUE(code) << "build 1 did not end\n" << engineRecords(first) << programErrors();
    EXPECT_EQ(*code, 0) << programErrors();
    const std::size_t downloadsOfBuild1 = downloads();
    EXPECT_GE(downloadsOfBuild1, 1u);

    // The folder's program is build 2, and build 1 is beside it.
    EXPECT_TRUE(readFile(exe_.string()) == build2) << "the folder's program is not build 2";
    EXPECT_EQ(::access(exe_.c_str(), X_OK), 0);
    EXPECT_TRUE(readFile((dir_ / "kq3switch.temp.exe").string()) == build1)
        << "kq3switch.temp.exe is not build 1";
    EXPECT_FALSE(fs::exists(dir_ / "kq3switch.temp.dl"));

    // The settings record the update and the build that was running.
    const auto settings = nlohmann::json::parse(
        readFile((dir_ / "CFG" / "(txAppUpdateCFG).json").string()), nullptr, false);
    ASSERT_TRUE(settings.is_object());
    EXPECT_EQ(settings.value("WasUpdated", false), true);
    ASSERT_TRUE(settings.contains("LastVersion"));
    EXPECT_EQ(settings["LastVersion"].value("build", -1), 1);
    EXPECT_EQ(settings["LastVersion"].value("isSet", false), true);

    // The engine of build 1 said what it did.
    for (const char* line :
         {"AppUpdate: doing interval based check", "Appupdate CheckEXE", "Applied Update"}) {
        EXPECT_TRUE(broker_.waitFor(
            [&](const FakeLogRecord& r) {
                return r.processId == static_cast<std::uint32_t>(first) &&
                       r.logClass == "txAppUpdate" && r.messageText == line;
            },
            kBound))
            << line;
    }

    // Build 2 runs, with the restart line, and finds itself up to date: no second download.
    const auto upToDate = waitForEngine(0, "AppUpdate: no update needed", 1);
    ASSERT_TRUE(upToDate) << "the restarted build never checked\n" << programErrors();
    restarted_ = static_cast<pid_t>(upToDate->processId);
    EXPECT_NE(restarted_, first);
    EXPECT_EQ(commandLineOf(restarted_),
              (std::vector<std::string>{fs::canonical(exe_).string(), "sleep", "--sleepms=1000",
                                        "nosplash=1"}));
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(restarted_) + "/exe"),
              fs::canonical(exe_));
    EXPECT_TRUE(broker_.waitFor(
        [&](const FakeLogRecord& r) {
            return r.processId == static_cast<std::uint32_t>(restarted_) &&
                   r.logClass == "MASTER" &&
                   r.messageText.find("AppVer=2 - 1.0.0.2") != std::string::npos;
        },
        kBound))
        << "the restarted program does not say it is build 2";
    EXPECT_EQ(downloads(), downloadsOfBuild1);

    // Build 2 ends as the program always does.
    ASSERT_EQ(::kill(restarted_, SIGTERM), 0);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + kExitBound;
    pid_t reaped = 0;
    while ((reaped = ::waitpid(restarted_, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(reaped, restarted_) << "build 2 did not end";
    restarted_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << programErrors();
    expectNoReports();
}

// The program ends while the new build is still coming: it ends as quickly as ever, the
// download is abandoned and no work file is left.
TEST_F(UpdateProgramTest, ClosingDuringTheDownloadLeavesNoWorkFile) {
    const std::string build1 = readFile(exe_.string());
    service_.setFault("DownloadFile", {.paceBytes = 16 * 1024, .pacePause = 20ms});
    launchFirstBuild();
    const fs::path work = dir_ / "kq3switch.temp.dl";
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    std::error_code ec;
    while (!(fs::file_size(work, ec) > 0 && !ec) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(fs::exists(work)) << "the download never started\n" << programErrors();
    first_->signal(SIGTERM);
    const auto code = first_->waitExit(kExitBound);
    ASSERT_TRUE(code) << "the program did not end while downloading";
    EXPECT_EQ(*code, 0) << programErrors();
    EXPECT_FALSE(fs::exists(work));
    EXPECT_TRUE(readFile(exe_.string()) == build1) << "the folder's program changed";
    EXPECT_FALSE(fs::exists(dir_ / "kq3switch.temp.exe"));
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "something else was started";
    expectNoReports();
}

struct FailedUpdate {
    std::string name;
    std::string faultOn{};  // the operation of the fake service that misbehaves
    kq::fakes::FileServiceFault fault{};
    bool readOnlyFolder = false;
    std::string logged{};  // the update thread's error record, as it begins
};

void PrintTo(const FailedUpdate& c, std::ostream* out) {
    *out << c.name;
}

class FailedUpdateTest : public UpdateProgramTest,
                         public ::testing::WithParamInterface<FailedUpdate> {};

TEST_P(FailedUpdateTest, BuildOneStaysAndRunsOn) {
    const FailedUpdate& c = GetParam();
    const std::string build1 = readFile(exe_.string());
    if (!c.faultOn.empty()) service_.setFault(c.faultOn, c.fault);
    if (c.readOnlyFolder) {
        fs::permissions(dir_, fs::perms(0555));
        asNobody_ = ::geteuid() == 0;  // root would write into it all the same
    }
    launchFirstBuild();
    const pid_t first = first_->pid();
    std::string logged = c.logged;
    if (const auto at = logged.find("<dir>"); at != std::string::npos) {
        logged.replace(at, 5, fs::canonical(dir_).string());
    }
    ASSERT_TRUE(waitForEngine(first, logged, kErrorLevel)) << programErrors();

    // No restart: build 1 runs on, whole, and nothing is left beside it.
    EXPECT_TRUE(first_->running());
    EXPECT_TRUE(readFile(exe_.string()) == build1) << "the folder's program changed";
    EXPECT_EQ(::access(exe_.c_str(), X_OK), 0);
    EXPECT_FALSE(fs::exists(dir_ / "kq3switch.temp.dl"));
    EXPECT_FALSE(fs::exists(dir_ / "kq3switch.temp.exe"));
    EXPECT_FALSE(fs::exists(dir_ / "CFG" / "(txAppUpdateCFG).json"));

    // And it ends as ever, when the log viewer says "quit".
    const auto connected = broker_.waitFor(
        [&](const FakeLogRecord& r) {
            return r.processId == static_cast<std::uint32_t>(first) && r.messageText == "connected";
        },
        kBound);
    ASSERT_TRUE(connected);
    broker_.sendCommand(connected->identity, kTextCommand,
                        kq::fakes::brokerwire::zlibDeflate("quit"));
    const auto code = first_->waitExit(kExitBound);
    ASSERT_TRUE(code) << "build 1 did not end";
    EXPECT_EQ(*code, 0) << programErrors();
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "something else was started";
    expectNoReports();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FailedUpdateTest,
    ::testing::Values(
        FailedUpdate{.name = "BodyCutShort",
                     .faultOn = "DownloadFile",
                     .fault = {.cutBody = true},
                     .logged = "AppUpdate: GetUpdateFile  Download error: DownloadFile: "},
        FailedUpdate{.name = "WrongSize",
                     .faultOn = "GetFile",
                     .fault = {.sizeDelta = 1},
                     .logged = "AppUpdate: GetUpdateFile  Download error: received "},
        FailedUpdate{.name = "FolderNotWritable",
                     .readOnlyFolder = true,
                     .logged = "AppUpdate: not updating now: cannot open "
                               "<dir>/kq3switch.update.lock: Permission denied"}),
    [](const ::testing::TestParamInfo<FailedUpdate>& info) { return info.param.name; });

}  // namespace
}  // namespace kq::apptest
