#pragma once

// The self-update end to end: the fixture of the tests that run real builds of the program in a
// temporary folder against the fake file service, the fake device and the fake log broker.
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
#include <map>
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

namespace kq::apptest {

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
inline std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The NUL-separated items of /proc/<pid>/cmdline.
inline std::vector<std::string> commandLineOf(pid_t pid) {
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

    // Starts the folder's program with these arguments; `env` adds to or replaces what it
    // gets by default (the broker, the fake service, no display).
    void launchFirstBuild(const std::vector<std::string>& args = {},
                          const std::map<std::string, std::string>& env = {}) {
        first_ = std::make_unique<ChildProcess>();
        if (asNobody_) first_->runAs(kNobody, kNobody);
        std::map<std::string, std::string> all = {
            {"QT_QPA_PLATFORM", "offscreen"},
            {"KQ3_LOG_BROKER", "127.0.0.1:" + std::to_string(broker_.port())},
            {"KQ3_UPDATE_SERVICE", service_.serviceUri()},
            {"KQ3_UPDATE_MIN_CHECK_MS", "1000"}};  // the tests' checks come seconds apart
        for (const auto& [name, value] : env) all[name] = value;
        ASSERT_TRUE(first_->start(exe_.string(), args, all, dir_.string(),
                                  (dir_ / "stdout.txt").string(), (dir_ / "stderr.txt").string()));
    }

    // The folder's program becomes a copy of `build`, with build 1's time.
    void useBuild(const std::string& build) {
        const auto time = kq::fakes::writeTimeMs(exe_);
        fs::copy_file(build, exe_, fs::copy_options::overwrite_existing);
        fs::permissions(exe_, fs::perms(0755));
        kq::fakes::setWriteTimeMs(exe_, time);
    }

    // The new build on offer becomes these bytes, one minute newer than build 1.
    void offer(const std::string& bytes) {
        const fs::path offered = server_ / "xApps" / "kq3switch" / "kq3switch";
        const auto time = kq::fakes::writeTimeMs(offered);
        std::ofstream(offered, std::ios::binary | std::ios::trunc) << bytes;
        kq::fakes::setWriteTimeMs(offered, time);
    }

    void writeUpdateSettings(const std::string& json) {
        std::ofstream(dir_ / "CFG" / "(txAppUpdateCFG).json") << json;
    }

    // The processes whose update thread started, in order.
    std::vector<pid_t> engineProcesses() const {
        std::vector<pid_t> pids;
        for (const FakeLogRecord& r : broker_.records()) {
            if (r.logClass == "txAppUpdate" && r.messageText == "txAppUpdate created") {
                pids.push_back(static_cast<pid_t>(r.processId));
            }
        }
        return pids;
    }

    // Records of the update thread of `pid` (any when 0) that begin so, at any level.
    std::size_t engineLines(pid_t pid, const std::string& start) const {
        std::size_t n = 0;
        for (const FakeLogRecord& r : broker_.records()) {
            n += (pid == 0 || r.processId == static_cast<std::uint32_t>(pid)) &&
                 r.logClass == "txAppUpdate" && r.messageText.rfind(start, 0) == 0;
        }
        return n;
    }

    // Waits until `pid` (any when 0) has logged `count` such lines.
    bool waitForEngineLines(pid_t pid, const std::string& start, std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (engineLines(pid, start) < count) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

    // The program at the folder's path answers "--help" with 0: a program that starts.
    bool runnableAtThePath() const {
        ChildProcess help;
        if (!help.start(exe_.string(), {"--help"}, {}, dir_.string(), "/dev/null", "/dev/null")) {
            return false;
        }
        const auto code = help.waitExit(kExitBound);
        return code && *code == 0;
    }

    // Ends `pid` (a program the test reaped as subreaper) and waits for it.
    static void endProcess(pid_t pid) {
        if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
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

}  // namespace kq::apptest
