#pragma once

// The self-update's tests: a program folder with a stand-in executable "app", the fake file
// service offering (or not) a new build of it, the settings folder pointed at the program
// folder, a hand-over service whose UI thread is the test's thread, a clock the test steps by
// hand and the log records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_file_service.h"
#include "fakes/temp_folder.h"
#include "platform/http/curl_suite.h"
#include "support/log_capture.h"
#include "xlib/core/queued_ui_handover.h"
#include "xlib/core/ui_handover.h"
#include "xlib/services/files/fs_time.h"
#include "xlib/services/update/txappupdate.h"
#include "xlib/settings/exe_folder.h"

namespace kq::updatetest {

// 2024-05-01 10:20:30.123 UTC and one minute later: the running build and the new one.
inline constexpr std::int64_t kRunningTime = 1714558830123;
inline constexpr std::int64_t kNewTime = kRunningTime + 60'000;

// A real program of this machine that answers "--help" with 0 (tests/fakes/standin_build_main).
inline const std::string& standinBuild() {
    static const std::string bytes = fakes::readAll(KQZ_STANDIN_BUILD);
    return bytes;
}
// Two builds that start here, told apart by their last bytes.
inline const std::string kRunningBuild = standinBuild() + " the build running now";
inline const std::string kNewBuild = standinBuild() + " the new build";

// `build` with the ELF header's machine field set to another processor's.
inline std::string forAnotherMachine(std::string build) {
    constexpr std::size_t kMachineAt = 18;  // e_machine, after e_ident[16] and e_type
    const bool bigEndian = build.size() > 5 && build[5] == 2;
    const unsigned other =
        (static_cast<unsigned char>(build[kMachineAt + (bigEndian ? 1 : 0)]) == 0xB7)
            ? 0x3E   // x86-64 for an AArch64 machine
            : 0xB7;  // AArch64 for any other
    build[kMachineAt + (bigEndian ? 1 : 0)] = static_cast<char>(other);
    build[kMachineAt + (bigEndian ? 0 : 1)] = 0;
    return build;
}

struct FreeThread {
    void operator()(txAppUpdate* thread) const { txthread::Free(thread); }
};
using UpdatePtr = std::unique_ptr<txAppUpdate, FreeThread>;

class UpdateTest : public CurlSuite {
protected:
    void SetUp() override {
        kq::settings::setExecutableFolder(QString::fromStdString(program_.path().string()));
        kq::core::setUiHandover(&ui_);
        fakes::setWriteTimeMs(program_.write("app", kRunningBuild), kRunningTime);
        std::filesystem::permissions(exe(), std::filesystem::perms(0755));
        ASSERT_TRUE(fake_.start());
    }
    void TearDown() override {
        kq::core::setUiHandover(nullptr);
        kq::settings::setExecutableFolder({});
    }

    // Puts the new build on the server, at its place for "app", with this write time.
    void offer(const std::string& bytes = kNewBuild, std::int64_t unixMs = kNewTime) {
        fakes::setWriteTimeMs(server_.write("xApps/app/app", bytes), unixMs);
    }

    kq::services::AppUpdateHost host() {
        kq::services::AppUpdateHost h;
        h.exePath = exe().string();
        h.arguments = arguments_;
        h.restart = [this](const std::vector<std::string>& arguments,
                           const services::EnvironmentChanges& environment)
            -> std::optional<services::StartedProcess> {
            restarts_.push_back(arguments);
            restartEnvironments_.push_back(environment);
            if (!restartAnswer_) return std::nullopt;
            return services::StartedProcess(0);
        };
        h.clock = [this] { return clock_; };
        h.swapStep = [this](services::SwapStep step, const std::string& from, const std::string& to,
                            std::string& error) {
            steps_.push_back(step);
            if (std::find(failSteps_.begin(), failSteps_.end(), step) != failSteps_.end()) {
                error = "refused by the test";
                return false;
            }
            const bool done = services::performSwapStep(step, from, to, error);
            if (done && afterStep_) afterStep_(step);
            return done;
        };
        return h;
    }

    // A thread made as the start-up makes one, not started, talking to the fake.
    UpdatePtr make() {
        UpdatePtr thread(new txAppUpdate(host()));
        thread->setServer(fake_.serviceUri());
        thread->setAutoRestart(true);
        return thread;
    }

    void advance(std::int64_t ms) {
        clock_ = kq::services::fromDayMs(kq::services::dayMs(clock_) + ms);
    }

    std::size_t requestsFor(const std::string& operation) const {
        std::size_t n = 0;
        for (const auto& r : fake_.requests()) n += r.operation == operation;
        return n;
    }

    bool logged(const std::string& text, int level = 1) const {
        return log_.has("txAppUpdate", text, level);
    }

    std::filesystem::path exe() const { return program_ / "app"; }

    fakes::TempFolder program_{"kq-update-program"};
    fakes::TempFolder server_{"kq-update-server"};
    fakes::FakeFileService fake_{{.root = server_.path()}};
    LogCapture log_;
    kq::core::QueuedUiHandover ui_;
    TDateTime clock_{45413.5};  // 2024-05-01 12:00, local
    std::vector<std::string> arguments_;
    std::vector<std::vector<std::string>> restarts_;
    std::vector<services::EnvironmentChanges> restartEnvironments_;  // given with each restart
    bool restartAnswer_ = true;
    std::vector<services::SwapStep> steps_;              // the swap steps asked for, in order
    std::vector<services::SwapStep> failSteps_;          // the steps that fail
    std::function<void(services::SwapStep)> afterStep_;  // runs after each step done
};

}  // namespace kq::updatetest
