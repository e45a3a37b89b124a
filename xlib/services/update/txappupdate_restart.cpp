#include <optional>

#include "xlib/core/ui_handover.h"
#include "xlib/services/identity/app_process.h"
#include "xlib/services/update/restart_trial.h"
#include "xlib/services/update/txappupdate.h"
#include "xlib/services/update/update_files.h"
#include "zorv/client/tlogtest.h"

// The update thread's restart into a new build, on trial (kq::services::RestartTrial), and this
// build's own trial.

using kq::log::zorvOf;

// ---- the restart ----------------------------------------------------------------------------

std::vector<std::string> txAppUpdate::RestartArguments() const {
    return restartArguments(cfg_->RestartParams(), nullptr);
}

std::vector<std::string> txAppUpdate::restartArguments(const std::string& params,
                                                       std::vector<std::string>* capped) const {
    std::vector<std::string> arguments;
    auto add = [&arguments](const std::vector<std::string>& items) {
        for (const std::string& item : items)
            if (!item.empty()) arguments.push_back(item);
    };
    // Capped before the comparison below: an earlier restart gave them capped.
    std::vector<std::string> restartItems = kq::services::splitCommandLine(params);
    kq::services::capStartSleep(restartItems);
    if (cfg_->CopyParams()) {
        // A program that an earlier restart started carries that restart's items at the end;
        // they are given again below, once.
        auto own = host_.arguments;
        if (!restartItems.empty() && own.size() >= restartItems.size()) {
            for (std::size_t at = own.size() - restartItems.size() + 1; at-- > 0;) {
                if (std::equal(restartItems.begin(), restartItems.end(),
                               own.begin() + static_cast<std::ptrdiff_t>(at))) {
                    own.resize(at);
                    break;
                }
            }
        }
        add(own);
    }
    add(kq::services::splitCommandLine(params));
    add(kq::services::splitCommandLine(cfg_->TempParam()));
    std::vector<std::string> wasCapped = kq::services::capStartSleep(arguments);
    if (capped) *capped = std::move(wasCapped);
    return arguments;
}

void txAppUpdate::setPlainRestart(bool value) {
    state_.write(&State::plainRestart, value);
}

std::optional<kq::services::RestartTrial> txAppUpdate::pendingRestartTrial() const {
    return state_.read(&State::restartTrial);
}

// The kept build goes back: the restart into the new one did not happen.
static void putKeptBuildBack(txAppUpdate& thread, const std::string& why) {
    std::string reason;
    const bool back =
        kq::services::performSwapStep(kq::services::SwapStep::PutRunningBuildBack,
                                      thread.AppTempFile(), thread.AppFullFN(), reason);
    kq::services::syncFolderOf(thread.AppFullFN());
    zorvOf(thread).error("AppUpdate: no restart into the new build",
                         why + (back ? "; the kept build is back"
                                     : "; the kept build could not "
                                       "be put back: " +
                                           reason));
}

bool txAppUpdate::AppRestart() {
    kq::services::RestartTrial trial;
    std::vector<std::string> capped;
    trial.plainArguments = restartArguments("", nullptr);
    if (state_.read(&State::plainRestart)) {
        trial.arguments = trial.plainArguments;
        zorvOf(*this).Send("AppUpdate: the restart goes without the restart parameters",
                           "the new build refused them at the restart before this start", xNormal);
    } else {
        trial.arguments = restartArguments(cfg_->RestartParams(), &capped);
    }
    for (const std::string& item : capped) {
        zorvOf(*this).Send("AppUpdate: the start sleep is capped at " +
                               std::to_string(kq::services::kLongestStartSleep.count()) + " ms",
                           item, xNormal);
    }
    trial.exePath = AppFullFN();
    trial.keptPath = AppTempFile();
    trial.trialPath = TrialFile();
    if (exeFile_) {
        trial.serverTime = exeFile_->svWriteTime;
        trial.serverSize = exeFile_->Size;
    }
    // A restart that did not happen: the running build goes back in place, no update recorded.
    const auto notRestarted = [this](const std::string& why, const std::string& result) {
        putKeptBuildBack(*this, why);
        setLastResult("Not restarted: " + result + "; tried again at the next check");
        cfg_->UndoUpdate();  // when the file can be written
        return false;
    };
    // A restart that cannot be watched is not made.
    std::string why;
    if (!kq::services::recordRestartTrial(trial, why)) {
        return notRestarted("the restart trial cannot be recorded: " + why,
                            "the restart trial cannot be recorded (" + why + ")");
    }
    trial.lock = std::move(folderLock_);  // held until the trial is decided
    bool started = false;
    const kq::core::HandoverResult handed = kq::core::callOnUi([this, &started, &trial] {
        // The new build finds its trial by this token, given to it alone.
        const std::optional<kq::services::StartedProcess> process =
            host_.restart ? host_.restart(trial.arguments,
                                          {{kq::services::kRestartTrialVariable, trial.token}})
                          : std::nullopt;
        started = process.has_value();
        if (!started) return;
        // Recorded here, on the UI thread, before the application can reach its end.
        trial.pid = process->pid;
        state_.write(&State::restartTrial, trial);
    });
    if (handed != kq::core::HandoverResult::Ran || !started) {
        kq::services::dropRestartTrial(trial);
        return notRestarted(handed != kq::core::HandoverResult::Ran
                                ? "the UI thread did not take the restart"
                                : "the new build could not be started",
                            "the new build could not be started");
    }
    cfg_->setTempParam("");
    return true;
}

void txAppUpdate::takeRestartTrial(std::string token,
                                   std::unique_ptr<kq::services::UpdateFolderLock> lock) {
    trialToken_ = std::move(token);
    trialLock_ = std::move(lock);
}

bool txAppUpdate::confirmRestartTrial() {
    if (trialToken_.empty()) return false;
    const bool confirmed = kq::services::confirmRestartTrialFile(TrialFile(), trialToken_);
    trialToken_.clear();
    trialLock_.reset();
    zorvOf(*this).Send(confirmed ? "AppUpdate: this build came up after the restart"
                                 : "AppUpdate: this build came up after its restart trial ended",
                       xNormal);
    return confirmed;
}
