#pragma once

// The self-update's tests: a program folder with a stand-in executable "app", the fake file
// service offering (or not) a new build of it, the settings folder pointed at the program
// folder, a hand-over service whose UI thread is the test's thread, a clock the test steps by
// hand and the log records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
// Enough of an ELF image for the swap's check, and told apart by their last bytes.
inline const std::string kRunningBuild = std::string(
                                             "\x7f"
                                             "ELF",
                                             4) +
                                         " the build running now";
inline const std::string kNewBuild = std::string(
                                         "\x7f"
                                         "ELF",
                                         4) +
                                     " the new build";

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
        h.restart = [this](const std::vector<std::string>& arguments) {
            restarts_.push_back(arguments);
            return restartAnswer_;
        };
        h.clock = [this] { return clock_; };
        h.renameFile = [this](const std::string& from, const std::string& to, std::string& error) {
            if (std::find(failRenames_.begin(), failRenames_.end(), ++renames_) !=
                failRenames_.end()) {
                error = "refused by the test";
                return false;
            }
            if (std::rename(from.c_str(), to.c_str()) == 0) return true;
            error = "rename failed";
            return false;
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
    bool restartAnswer_ = true;
    int renames_ = 0;
    std::vector<int> failRenames_;  // the renames (1, 2, ...) that fail
};

}  // namespace kq::updatetest
