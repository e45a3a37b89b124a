/*
 * Carries out the application manager's start-up wait, parameter listing and self-restart, logging
 * each step through the "txAppMan" logger. A restart goes through spawnProcess. Only when the new
 * process has started does it record that process's id and call the hook given to setQuitHook. The
 * hook must therefore be set before AppRestart for the application to end.
 */
#include "xlib/services/identity/txappman.h"

#include <chrono>
#include <thread>

#include "xlib/services/identity/process_spawn.h"
#include "xlib/services/identity/txparams.h"
#include "zorv/client/tlogtest.h"

namespace {

tlogtest& log() {
    return zorvCFG("txAppMan");
}

}  // namespace

txAppMan::txAppMan(const txParams& params, kq::services::AppProcess process)
    : params_(params), process_(std::move(process)) {
    log().Send("Appman", params_.Command(), xNormal);
}

bool txAppMan::CheckSleep() {
    if (params_.Command() != "sleep") return false;
    const int ms = params_.sleepms();
    log().Send("Sleeping for " + std::to_string(ms), xNormal);
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
}

std::string txAppMan::Params() {
    log().Send("Paramcount", static_cast<int>(process_.args.size()), xNormal);
    std::string text;
    int position = 0;
    for (const std::string& item : process_.args) {
        if (!text.empty()) text += " ";
        text += item;
        // Positions count from 1, matching the logged Paramcount.
        log().Send(item, ++position, xNormal);
    }
    log().Send("Params result", text, xNormal);
    return text;
}

bool txAppMan::AppRestart(const std::vector<std::string>& params,
                          const kq::services::EnvironmentChanges& environment) {
    log().Send("restarting ", xNormal);
    const kq::services::SpawnResult started = kq::services::spawnProcess(
        process_.exePath, params, kq::services::folderOf(process_.exePath), environment);
    if (!started.ok()) {
        log().error("AppRestart", started.error);
        return false;
    }
    // The id is stored before the quit hook runs, so the hook can read lastStarted.
    lastStarted_ = started.pid;
    if (quit_) {
        quit_();
    } else {
        log().warn("AppRestart", "no quit hook installed");
    }
    return true;
}

bool txAppMan::AppRestartLine(const std::string& params) {
    // A restart from text carries no environment changes.
    return AppRestart(kq::services::splitCommandLine(params));
}

void txAppMan::setQuitHook(QuitHook hook) {
    quit_ = std::move(hook);
}

bool txAppMan::IsAdmin(const std::string& Host) {
    return ::IsAdmin(Host);  // the logger's test, so the two never disagree
}

bool txAppMan::CheckAdmin(bool) {
    // A developer machine passes even when not running as root.
    return log().getisdev() || IsAdmin();
}

bool txAppMan::SetStartup(int) {
    return false;
}

void txAppMan::SetProblem(const std::string& text) {
    // The text is stored before the callback, so the callback sees problem already set.
    problem = text;
    if (onProblem) onProblem(text);
}
