/*
 * Builds and publishes the program's self-update thread and works out the address of the update
 * service. InitAppUpdate first settles what an interrupted update left, under the folder's update
 * lock. Only then does it store the thread in an atomic pointer, which xAppUpdate,
 * confirmRestartTrial, pendingRestartTrial and stopAppUpdate read. After publishing, it sets the
 * server, the flags and the interval, and starts the thread on request. programUpdateHost supplies
 * the executable, the arguments, an optional shortest-check override, and a restart callback that
 * goes through xApp.
 */
#include "xlib/services/update/app_update_startup.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "platform/text/ascii_text.h"
#include "xlib/core/ui_handover.h"
#include "xlib/services/identity/app_services.h"
#include "xlib/services/update/restart_trial.h"
#include "xlib/services/update/service_uri.h"
#include "zorv/client/tlogtest.h"

namespace {

// Set only after settleFolder has run, and cleared only after freeServing succeeds; while it is
// null, the kq::services helpers below do nothing.
std::atomic<txAppUpdate*> gUpdate{nullptr};

}  // namespace

namespace kq::services {

std::string updateServiceUri(const txAppUpdateCFG& cfg, std::string& problem) {
    problem.clear();
    const char* variable = std::getenv(kUpdateServiceVariable);
    // The variable wins even when it holds only blanks: trimmed to empty, it turns checks off
    // instead of falling back to Server.
    const std::string uri(kq::text::trim(variable ? std::string(variable) : cfg.serviceUri()));
    if (uri.empty()) return uri;
    const std::string why = updateServiceProblem(uri);
    if (why.empty()) return uri;
    // The message names whichever source supplied the value and shows the address through
    // maskUriCredentials; the empty answer turns update checks off.
    problem = std::string(variable ? kUpdateServiceVariable : "The setting \"Server\"") + " (" +
              maskUriCredentials(uri) + ") is refused: " + why +
              "; the program does not check for updates";
    return {};
}

}  // namespace kq::services

kq::services::AppUpdateHost kq::services::programUpdateHost() {
    txAppMan& app = xApp();
    kq::services::AppUpdateHost host;
    host.exePath = app.process().exePath;
    host.arguments = app.ParamItems();
    // For example, 500 becomes 1000 because of the floor, and 5000 stays 5000. An empty value, a
    // sign, any non-digit, or nine or more digits leaves the default, and the length limit keeps
    // stoi within int range.
    if (const char* shortest = std::getenv(kShortestCheckVariable)) {
        const std::string digits(shortest);
        if (!digits.empty() && digits.size() < 9 &&
            digits.find_first_not_of("0123456789") == std::string::npos) {
            host.shortestCheckInterval =
                std::chrono::milliseconds(std::max(1000, std::stoi(digits)));
        }
    }
    // Each restart goes through the app manager; when AppRestart fails, the answer is nullopt, so
    // the caller knows no new process exists.
    host.restart = [](const std::vector<std::string>& arguments,
                      const EnvironmentChanges& environment) -> std::optional<StartedProcess> {
        txAppMan& manager = xApp();
        if (!manager.AppRestart(arguments, environment)) return std::nullopt;
        return StartedProcess(manager.lastStarted());
    };
    return host;
}

txAppUpdate* InitAppUpdate(int aCheckInterval, bool doStart) {
    return InitAppUpdate(aCheckInterval, doStart, kq::services::programUpdateHost());
}

namespace {

// What an update cut short left beside the program is put right, but only by the start that
// holds the folder's update lock: what the lock covers belongs to the start updating. A start
// made by a restart on trial takes its trial over when its old build is gone.
void settleFolder(txAppUpdate& thread) {
    tlogtest& log = kq::log::zorvOf(thread);
    const char* variable = std::getenv(kq::services::kRestartTrialVariable);
    std::string token = variable ? variable : "";  // spawnProcess does not pass it on
    TDateTime refusedTime;
    qint64 refusedSize = 0;
    // Taken before the lock is tried, so a refusal handed over by the old build is remembered even
    // by a start that settles nothing.
    if (kq::services::takeRefusedBuild(refusedTime, refusedSize)) {
        // Remembered by this start even when the settings file cannot be written.
        thread.cfg()->setRefusedTime(refusedTime);
        thread.cfg()->setRefusedSize(refusedSize);
    }
    if (kq::services::takePlainRestart()) {
        thread.setPlainRestart(true);
        log.Send("AppUpdate: this start restarts without the restart parameters",
                 "the new build refused them at the restart that started this one", xNormal);
    }
    std::string reason;
    std::unique_ptr<kq::services::UpdateFolderLock> lock =
        kq::services::UpdateFolderLock::tryTake(thread.LockFile(), reason);
    // Without the lock this start repairs nothing; a start that carries a trial token gets no
    // start note.
    if (!lock) {
        log.Send("AppUpdate: nothing put right at the start", reason, xNormal);
        // The old build watching this one's trial holds the lock; anyone else is updating.
        if (token.empty()) thread.setStartNote("Not updated now: " + reason);
        thread.takeRestartTrial(std::move(token), nullptr);
        return;
    }
    // If the trial file still holds this start's own token and the lock was free, its old build
    // has stopped watching. The lock is then handed to takeRestartTrial together with the token
    // instead of being released here.
    const bool ownTrial =
        !token.empty() && kq::services::restartTrialToken(thread.TrialFile()) == token;
    if (ownTrial) {
        log.Send("AppUpdate: the build that started this one on trial is gone",
                 "this build ends its own trial once it has come up", xNormal);
        thread.takeRestartTrial(std::move(token), std::move(lock));
        return;
    }
    bool keptBuildBack = false;
    // Any other open trial file means a trial nobody will finish. The kept build is put back, and
    // keptBuildBack reports whether that swap succeeded.
    std::vector<std::string> done = kq::services::settleOpenRestartTrial(
        thread.AppFullFN(), thread.AppTempFile(), thread.TrialFile(), &keptBuildBack);
    if (!done.empty()) {
        thread.setStartNote(
            "An update that did not finish was undone; restart the program to "
            "run the kept build");
    }
    // The update is undone: the settings no longer claim it. UpdateTime stays, so the next
    // attempt waits its gap (whether the new build was at fault is not known).
    if (keptBuildBack && thread.cfg()->WasUpdated()) {
        done.push_back(thread.cfg()->UndoUpdate(/*keepUpdateTime=*/true)
                           ? "the settings no longer record the update"
                           : "cannot save the settings: they still record the update");
    }
    // Leftovers of an interrupted swap or download are repaired after any trial is settled, and
    // their lines follow the trial's lines in the log.
    for (std::string& line : kq::services::repairInterruptedUpdate(
             thread.AppFullFN(), thread.AppTempFile(), thread.DLTempFile())) {
        done.push_back(std::move(line));
    }
    for (const std::string& line : done) log.Send("AppUpdate: " + line, xNormal);
    // No lock is handed over here; the lock is released when this function returns and its
    // unique_ptr goes out of scope.
    thread.takeRestartTrial(std::move(token), nullptr);
}

}  // namespace

txAppUpdate* InitAppUpdate(int aCheckInterval, bool doStart, kq::services::AppUpdateHost host) {
    // The thread exists before it is published, so settleFolder can use its settings and paths
    // while gUpdate does not yet point to it.
    auto* thread = new txAppUpdate(std::move(host));
    settleFolder(*thread);
    gUpdate.store(thread);
    std::string problem;
    // A refused or absent address gives an empty server, so the thread has no service; a refusal
    // is also logged as an error.
    thread->setServer(kq::services::updateServiceUri(*thread->cfg(), problem));
    if (!problem.empty()) kq::log::zorvOf(*thread).error("AppUpdate", problem);
    thread->setCheckOnStartup(true);
    thread->setAutoRestart(true);
    // The given interval applies only when no settings file was read; a loaded file keeps its own
    // interval.
    if (!thread->GotCFG()) thread->cfg()->setCheckInterval(aCheckInterval);
    if (doStart) thread->Start();
    return thread;
}

txAppUpdate* xAppUpdate() {
    return gUpdate.load();
}

void kq::services::confirmRestartTrial() {
    txAppUpdate* thread = gUpdate.load();
    if (thread) thread->confirmRestartTrial();
}

std::optional<kq::services::RestartTrial> kq::services::pendingRestartTrial() {
    txAppUpdate* thread = gUpdate.load();
    return thread ? thread->pendingRestartTrial() : std::nullopt;
}

bool kq::services::stopAppUpdate(std::chrono::milliseconds timeout) {
    txAppUpdate* thread = gUpdate.load();
    if (!thread) return true;
    if (!kq::core::freeServing(thread, timeout)) return false;
    gUpdate.store(nullptr);
    return true;
}
