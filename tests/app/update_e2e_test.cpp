// The self-update end to end, with two real builds of the program: build 1 runs in a temporary
// folder against the fake file service, which offers build 2 with a later time. Build 1 swaps
// build 2 in and starts it; build 2 finds itself up to date. When the new build cannot be had
// (its body cut short, a wrong size, a folder that cannot be written), build 1 stays in place
// and runs on.
//
// The test process is the "subreaper" of what it starts: when build 1 ends, the build 2 it
// started becomes the test's child, so the test can examine it and end it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "fakes/fake_file_service.h"
#include "fakes/fake_log_broker.h"
#include "fakes/fake_log_broker_wire.h"
#include "fakes/fake_switch_device.h"
#include "fakes/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kq::apptest::ChildProcess;
using kq::apptest::readFile;
using kq::fakes::FakeLogRecord;

constexpr int32_t kTextCommand = -4;  // the log viewer's text command, zlib-compressed
constexpr auto kBound = 60s;          // start, check, download and swap under the sanitizers
constexpr auto kExitBound = 10s;
constexpr uid_t kNobody = 65534;
constexpr int kErrorLevel = 3;

// Now, to the millisecond: the fake service reports times to the millisecond.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The NUL-separated items of /proc/<pid>/cmdline.
std::vector<std::string> commandLineOf(pid_t pid) {
    const std::string all = readFile("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> items;
    std::size_t start = 0;
    for (std::size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1) {
        items.push_back(all.substr(start, end - start));
    }
    return items;
}

class UpdateProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        std::string pattern = (fs::temp_directory_path() / "kq3switch-update-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::permissions(dir_, fs::perms(0755));  // the program may run as another user
        exe_ = dir_ / "kq3switch";
        fs::copy_file(KQ3SWITCH_BUILD1, exe_);
        fs::permissions(exe_, fs::perms(0755));
        const std::int64_t runningTime = nowMs() - 3'600'000;
        kq::fakes::setWriteTimeMs(exe_, runningTime);
        const fs::path offered = server_ / "xApps" / "kq3switch" / "kq3switch";
        fs::create_directories(offered.parent_path());
        fs::copy_file(KQ3SWITCH_BUILD2, offered);
        kq::fakes::setWriteTimeMs(offered, runningTime + 60'000);
        ASSERT_TRUE(service_.start());
        ASSERT_TRUE(device_.start(0));
        fs::create_directories(dir_ / "CFG");
        std::ofstream(dir_ / "CFG" / "(tKQZCFG).json")
            << R"({"host":"127.0.0.1","port":)" << device_.port() << "}";
    }

    void TearDown() override {
        // Whatever still runs goes: the restarted build first, then the first one.
        if (restarted_ > 0 && ::kill(restarted_, SIGKILL) == 0) ::waitpid(restarted_, nullptr, 0);
        first_.reset();
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        service_.stop();
        device_.stop();
        std::error_code ec;
        fs::permissions(dir_, fs::perms(0755), ec);
        if (!HasFailure()) {
            fs::remove_all(dir_);
        } else {
            std::cerr << "kept the program's folder: " << dir_ << "\n";
        }
    }

    void launchFirstBuild() {
        first_ = std::make_unique<ChildProcess>();
        if (asNobody_) first_->runAs(kNobody, kNobody);
        ASSERT_TRUE(first_->start(
            exe_.string(), {},
            {{"QT_QPA_PLATFORM", "offscreen"},
             {"KQ3_LOG_BROKER", "127.0.0.1:" + std::to_string(broker_.port())},
             {"KQ3_UPDATE_SERVICE", service_.serviceUri()}},
            dir_.string(), (dir_ / "stdout.txt").string(), (dir_ / "stderr.txt").string()));
    }

    std::string programErrors() const { return readFile((dir_ / "stderr.txt").string()); }

    // The update thread's records of process `pid`, one a line: where a stalled build stopped.
    std::string engineRecords(pid_t pid) const {
        std::string lines;
        for (const FakeLogRecord& r : broker_.records())
            if (r.processId == static_cast<std::uint32_t>(pid) && r.logClass == "txAppUpdate")
                lines += std::to_string(r.level) + " " + r.messageText + "\n";
        return lines.empty() ? "no record of the update thread\n" : lines;
    }

    // A record of the update thread of process `pid` (any process when 0) that begins so.
    std::optional<FakeLogRecord> waitForEngine(pid_t pid, const std::string& start, int level) {
        return broker_.waitFor(
            [&](const FakeLogRecord& r) {
                return (pid == 0 || r.processId == static_cast<std::uint32_t>(pid)) &&
                       r.logClass == "txAppUpdate" && r.level == level &&
                       r.messageText.rfind(start, 0) == 0;
            },
            kBound);
    }

    std::size_t downloads() const {
        std::size_t n = 0;
        for (const auto& r : service_.requests()) n += r.operation == "DownloadFile";
        return n;
    }

    // No sanitizer report in the programs' shared error stream.
    void expectNoReports() {
        const std::string errors = programErrors();
        for (const char* report :
             {"AddressSanitizer", "LeakSanitizer", "runtime error:", "ThreadSanitizer"}) {
            EXPECT_EQ(errors.find(report), std::string::npos) << errors;
        }
    }

    kq::fakes::TempFolder server_{"kq3switch-update-server"};
    kq::fakes::FakeFileService service_{{.root = server_.path()}};
    kq::fakes::FakeLogBroker broker_{0};
    kq::fakes::FakeSwitchDevice device_;
    fs::path dir_;
    fs::path exe_;
    std::unique_ptr<ChildProcess> first_;
    pid_t restarted_ = -1;
    bool asNobody_ = false;
};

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
                     .logged = "AppUpdate: GetUpdateFile  Download error local: cannot create "
                               "<dir>/kq3switch.temp.dl: Permission denied"}),
    [](const ::testing::TestParamInfo<FailedUpdate>& info) { return info.param.name; });

}  // namespace
