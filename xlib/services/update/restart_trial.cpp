#include "xlib/services/update/restart_trial.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "xlib/services/update/txappupdatecfg.h"
#include "xlib/services/update/update_files.h"
#include "zorv/client/tlogtest.h"

namespace kq::services {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kLook{100};

tlogtest& log() {
    return zorvCFG("txAppUpdate");
}

// The settings file says the new build came up.
bool cameUp() {
    txAppUpdateCFG settings;
    return settings.Load() && !settings.RestartTrial();
}

// The new build's process has ended (or is not ours to watch).
bool ended(pid_t pid) {
    if (pid <= 0) return false;
    const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
    return done == pid || (done < 0 && errno == ECHILD);
}

void end(pid_t pid) {
    if (pid <= 0) return;
    if (::kill(pid, SIGKILL) == 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

}  // namespace

TrialOutcome watchRestartTrial(const RestartTrial& trial, std::chrono::milliseconds bound,
                               const StartProgram& start) {
    const auto deadline = Clock::now() + bound;
    bool gone = false;
    for (;;) {
        if (cameUp()) return TrialOutcome::CameUp;
        if (gone || Clock::now() >= deadline) break;
        gone = ended(trial.pid);  // one more look at the file: it may have cleared it and ended
        if (!gone) std::this_thread::sleep_for(kLook);
    }
    end(trial.pid);
    log().error("AppUpdate: the new build did not come up",
                gone ? std::string("it ended before it came up")
                     : "not within " + std::to_string(bound.count()) + " ms");
    std::string reason;
    if (!performSwapStep(SwapStep::PutRunningBuildBack, trial.keptPath, trial.exePath, reason)) {
        log().error("AppUpdate: cannot put the kept build back",
                    trial.keptPath + " to " + trial.exePath + ": " + reason);
        return TrialOutcome::NotPutBack;
    }
    syncFolderOf(trial.exePath);
    txAppUpdateCFG settings;
    settings.Load();
    settings.setRestartTrial(false);
    settings.setWasUpdated(false);  // the update is undone: nothing holds the next one back
    settings.setUpdateTime(TDateTime{});
    settings.SetRefused(trial.serverTime, trial.serverSize);
    log().Send("AppUpdate: the kept build is back", trial.exePath, xNormal);
    if (start && !start(trial.exePath, trial.arguments)) {
        log().error("AppUpdate: cannot start the kept build again", trial.exePath);
    }
    return TrialOutcome::PutBack;
}

}  // namespace kq::services
