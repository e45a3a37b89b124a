/*
 * Runs the program's self-update on its own thread: Execute loops over Pass, which runs a check
 * when one was asked for, at the start, or once CheckInterval has passed, and otherwise waits on
 * wake_. A check (DoUpdate) connects through init and GetEXE, compares the server's record with
 * the file at the program's path, and stops at heldBack before and again after taking the folder
 * lock and reloading the settings. GetUpdateFile and download fill a work file beside the program,
 * bounded by the record's size, and ApplyUpdateFile tests it and swaps it in by a hard link and a
 * rename. Shared settings go through state_, handlers run through callOnUi, and dropWork ends
 * every check.
 */
#include "xlib/services/update/txappupdate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

#include "platform/text/ascii_text.h"
#include "xlib/core/ui_handover.h"
#include "xlib/services/files/fs_time.h"
#include "xlib/services/identity/app_process.h"
#include "xlib/services/identity/path_utils.h"
#include "xlib/services/update/restart_trial.h"
#include "xlib/services/update/service_uri.h"
#include "xlib/services/update/update_files.h"
#include "zorv/client/tlogtest.h"

using kq::log::zorvOf;

namespace {

// `path` with the extension of its file name replaced by `ext` (added when it has none).
std::string withExtension(const std::string& path, const std::string& ext) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot counts only after the last slash: "/opt/a.b/prog" gives "/opt/a.b/prog.temp.exe",
    // while "/opt/prog.bin" gives "/opt/prog.temp.exe".
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExt ? path.substr(0, dot) : path) + ext;
}

}  // namespace

txAppUpdate::txAppUpdate(kq::services::AppUpdateHost host)
    : txthread(true), host_(std::move(host)), cfg_(std::make_unique<txAppUpdateCFG>()) {
    setname(QStringLiteral("txAppUpdate"));
    setOsName("update thread");
    // The running build's record, made while the path still names the running file.
    cfg_->setThisVersion(std::make_unique<txVerInfo>(host_.exePath));
    cfg_->setAU(this);
    // gotCFG_ remembers whether this first load worked; takeFolderLock reloads only then.
    gotCFG_ = cfg_->Load();
    if (const std::string odd = cfg_->oddCheckInterval(); !odd.empty()) {
        zorvOf(*this).error(
            "AppUpdate: CheckInterval " + odd + " refused: not a whole number of milliseconds",
            "the default " + std::to_string(txAppUpdateCFG::kDefaultCheckInterval) + " is kept");
        cfg_->setCheckInterval(txAppUpdateCFG::kDefaultCheckInterval);
    }
    zorvOf(*this).Send("txAppUpdate created", *this, xNormal);
    setLogEnable(true);  // also when the file says otherwise: the start is always logged
    // startFile_ is the identity of the file the process started from; noteReplacedBuild compares
    // the path's file with it later. When stat fails it stays empty and a replacement is never
    // reported.
    struct stat st {};
    if (::stat(host_.exePath.c_str(), &st) == 0) startFile_ = st;
}

txAppUpdate::~txAppUpdate() {
    // The settings object keeps a pointer back to this thread; it is cleared before the members
    // go.
    cfg_->setAU(nullptr);
}

// ---- state ----------------------------------------------------------------------------------

std::string txAppUpdate::Server() const {
    // Masked for showing; serviceUri keeps the raw text, credentials included, for the connection.
    return kq::services::maskUriCredentials(serviceUri());
}

void txAppUpdate::setServer(const std::string& value) {
    state_.write(&State::server, value);
}

std::string txAppUpdate::serviceUri() const {
    return state_.read(&State::server);
}

std::string txAppUpdate::ServerPath() const {
    return state_.read(&State::serverPath);
}

void txAppUpdate::setServerPath(const std::string& value) {
    // The path always ends in a backslash: "a" becomes "a\", and an empty value becomes "\".
    state_.write(&State::serverPath, value.empty() || value.back() != '\\' ? value + "\\" : value);
}

std::string txAppUpdate::AppExe() const {
    const auto slash = host_.exePath.rfind('/');
    return slash == std::string::npos ? host_.exePath : host_.exePath.substr(slash + 1);
}

std::string txAppUpdate::AppPath() const {
    const auto slash = host_.exePath.rfind('/');
    // A path with no slash lives in "."; "/prog" lives in "/", not in an empty folder.
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : host_.exePath.substr(0, slash);
}

std::string txAppUpdate::AppFullFN() const {
    const std::string folder = AppPath();
    // Avoids a doubled slash for a program at the root: "/" and "prog" give "/prog", and a bare
    // "prog" gives "./prog".
    return folder.back() == '/' ? folder + AppExe() : folder + "/" + AppExe();
}

std::string txAppUpdate::ServerEXE() const {
    const std::string exe = AppExe();
    return state_.with([&exe](const State& s) {
        // An explicit server path for the program wins; otherwise it is built from the server
        // path, rEXT of the program's name, a backslash and the name.
        return s.serverExe.empty() ? s.serverPath + rEXT(exe) + "\\" + exe : s.serverExe;
    });
}

void txAppUpdate::setServerEXE(const std::string& value) {
    state_.write(&State::serverExe, value);
}

bool txAppUpdate::Connected() const {
    return state_.read(&State::connected);
}

bool txAppUpdate::NeedsUpdate() const {
    return state_.read(&State::needsUpdate);
}

void txAppUpdate::setNeedsUpdate(bool value) {
    state_.write(&State::needsUpdate, value);
    // The handler is told only when an update is needed, not when the flag is cleared.
    if (value && onNeedsUpdate) {
        bool answer = false;  // not used: the check goes on whatever the handler says
        onNeedsUpdate(answer);
    }
}

std::string txAppUpdate::AppTempFile() const {
    // The work files are the program's path with its extension replaced, so they lie in the
    // program's folder: "/opt/kq/prog.bin" gives "/opt/kq/prog.temp.exe", ".temp.dl",
    // ".update.lock" and ".temp.trial".
    return withExtension(AppFullFN(), ".temp.exe");
}

std::string txAppUpdate::DLTempFile() const {
    return withExtension(AppFullFN(), ".temp.dl");
}

std::string txAppUpdate::LockFile() const {
    return withExtension(AppFullFN(), ".update.lock");
}

std::string txAppUpdate::TrialFile() const {
    return withExtension(AppFullFN(), ".temp.trial");
}

std::string txAppUpdate::error() const {
    return state_.read(&State::error);
}

void txAppUpdate::setError(const std::string& value) {
    state_.write(&State::error, value);
    // Only a non-empty error reaches onError, on the UI thread; clearing it tells no one.
    if (!value.empty() && onError) kq::core::callOnUi([this, value] { onError(value); });
}

bool txAppUpdate::AutoRestart() const {
    return state_.read(&State::autoRestart);
}

void txAppUpdate::setAutoRestart(bool value) {
    state_.write(&State::autoRestart, value);
}

int txAppUpdate::CheckInterval() const {
    return state_.read(&State::checkInterval);
}

void txAppUpdate::setCheckInterval(int value) {
    const auto shortest = static_cast<int>(host_.shortestCheckInterval.count());
    // Zero is kept, and timedCheckDue reads it as no timed checks; any other value below the
    // host's shortest is raised to it, so with a shortest of 60000, 1000 becomes 60000.
    state_.write(&State::checkInterval, value != 0 && value < shortest ? shortest : value);
}

bool txAppUpdate::CheckOnStartup() const {
    return state_.read(&State::checkOnStartup);
}

void txAppUpdate::setCheckOnStartup(bool value) {
    state_.write(&State::checkOnStartup, value);
}

TDateTime txAppUpdate::lastCheck() const {
    return state_.read(&State::lastCheck);
}

void txAppUpdate::setlastCheck(TDateTime value) {
    state_.write(&State::lastCheck, value);
}

bool txAppUpdate::UpdateRequested() const {
    return state_.read(&State::updateRequested);
}

void txAppUpdate::setUpdateRequested(bool value) {
    state_.write(&State::updateRequested, value);
    // Wakes the thread at once rather than at the end of its passWait.
    if (value) Wake();
}

bool txAppUpdate::cancelled() const {
    return state_.read(&State::cancelled);
}

void txAppUpdate::setcancelled(bool value) {
    state_.write(&State::cancelled, value);
}

bool txAppUpdate::LogEnable() const {
    return state_.read(&State::logEnable);
}

void txAppUpdate::setLogEnable(bool value) {
    state_.write(&State::logEnable, value);
}

int txAppUpdate::CheckCount() const {
    return state_.read(&State::checkCount);
}

std::string txAppUpdate::LastResult() const {
    return state_.read(&State::lastResult);
}

void txAppUpdate::setLastResult(const std::string& value) {
    state_.write(&State::lastResult, value);
}

void txAppUpdate::setStartNote(const std::string& value) {
    state_.with([&value](State& s) {
        // A start note fills the result only until the first check; after that a check's own
        // result stands.
        if (s.checkCount == 0) s.lastResult = value;
    });
}

void txAppUpdate::RequestUpdate() {
    setUpdateRequested(true);
}

// ---- the thread -----------------------------------------------------------------------------

TDateTime txAppUpdate::now() const {
    // The host may supply its own clock; every time this class compares goes through now().
    return host_.clock ? host_.clock() : TDateTime::now();
}

void txAppUpdate::Execute() {
    while (!stopping()) {
        bool requested = false;
        try {
            // A pass that throws is logged and the loop goes on. After a requested check the loop
            // runs another pass straight away, which takes a request made meanwhile and otherwise
            // waits.
            requested = Pass();
        } catch (const std::exception& e) {
            doLog(std::string("AppUpdate: unhandled ") + e.what(), true);
        } catch (...) {
            doLog("AppUpdate: unhandled exception", true);
        }
        if (!requested) waitForNextPass();
    }
}

void txAppUpdate::Wake() {
    // Notifying under wakeMutex_ keeps a request set just before the waiter's predicate check from
    // being lost: the waiter holds the mutex from that check until it sleeps.
    std::lock_guard lock(wakeMutex_);
    wake_.notify_all();
}

void txAppUpdate::waitForNextPass() {
    std::unique_lock lock(wakeMutex_);
    // Wakes after passWait, on a request, or when stopping; the predicate guards against spurious
    // wakeups.
    wake_.wait_for(lock, host_.passWait, [this] { return UpdateRequested() || stopping(); });
}

bool txAppUpdate::takeRequest() {
    // Reading and clearing happen in one with() call, so a request is taken once. retryRefused
    // records whether this check was asked for; heldBack lets only such a check try a refused
    // build again.
    return state_.with([](State& s) {
        const bool requested = s.updateRequested;
        s.updateRequested = false;
        s.retryRefused = requested;
        return requested;
    });
}

// The start's check always runs (a service is named); then one every interval.
bool txAppUpdate::timedCheckDue() {
    const TDateTime current = now();
    return state_.with([&current](State& s) {
        if (!s.startChecked) return true;
        // A zero interval, or an update the user cancelled, ends timed checks; requested ones
        // still run. With an interval of 3600000 and 3540000 passed between the dayMs values, the
        // check is not due yet.
        if (s.checkInterval == 0 || s.cancelled) return false;
        const std::int64_t passed = kq::services::dayMs(current) - kq::services::dayMs(s.lastCheck);
        return passed >= static_cast<std::int64_t>(s.checkInterval);
    });
}

bool txAppUpdate::Pass() {
    // With no service named, a request is answered and consumed but nothing is checked, and timed
    // checks never run.
    if (serviceUri().empty()) {
        // Returns true only when a requested check ran, so Execute skips its wait once.
        if (takeRequest()) {
            setLastResult("No update service set");
            doLog("AppUpdate: no update service set, nothing to check");
        }
        return false;
    }
    if (takeRequest()) {
        doLog("AppUpdate: doing requested update check");
        DoUpdate(false);
        return true;
    }
    if (timedCheckDue()) {
        doLog("AppUpdate: doing interval based check");
        DoUpdate(false);
    }
    return false;
}

void txAppUpdate::doLog(const std::string& line, bool isError) {
    // With logging off the line is dropped whatever its kind.
    if (!LogEnable()) return;
    // The line and flag are captured by value, so the lambda can run later on the UI thread.
    auto write = [this, line, isError] {
        tlogtest& log = zorvOf(*this);
        if (isError) {
            log.error(line, *this);
        } else {
            log.Send(line, *this, xNormal);
        }
    };
    // No UI to take it: none yet, or the program is ending. The line is not lost for that.
    if (kq::core::callOnUi(write) == kq::core::HandoverResult::Dropped) write();
}

bool txAppUpdate::fail(const std::string& text) {
    // Records the error and answers false, so a failing step can end with `return fail(...)`.
    setError(text);
    return false;
}

// ---- one check ------------------------------------------------------------------------------

bool txAppUpdate::DoUpdate(bool force) {
    const TDateTime started = now();
    // The check is counted before any step can fail, so a failed check still restarts the interval
    // and marks the start's check as done.
    state_.with([&started](State& s) {
        s.lastCheck = started;
        ++s.checkCount;
        s.startChecked = true;
    });
    if (!GetEXE()) {
        doLog("AppUpdate: Could not getexe", true);
        setLastResult("Could not find app on server");
        return false;
    }
    // A forced check goes on even when the running build is not older than the server's.
    if (!force && !NeedsUpdate()) {
        noteReplacedBuild();
        return false;
    }
    bool retryNoted = false;  // the check looks twice: before the lock and under it
    // Looking before the lock spares taking it for a build that would be held back; under the lock
    // it looks again, since the reload may bring another start's update or refusal. retryNoted
    // keeps the retry line to one.
    if (heldBack(retryNoted)) return false;
    if (!takeFolderLock()) return false;
    // Another start may have updated the folder while this one looked.
    if (!force && !exeFile_->local().isOlder()) {
        dropWork();
        noteReplacedBuild();
        return false;
    }
    if (heldBack(retryNoted) || !GetUpdateFile()) {
        dropWork();
        return false;
    }
    bool canUpdate = true;
    // With a handler set the answer starts as no, so the update goes on only when the handler sets
    // canUpdate to true.
    if (onCanUpdate) {
        canUpdate = false;
        kq::core::callOnUi([this, &canUpdate] { onCanUpdate(canUpdate); });
    }
    if (!canUpdate) {
        // cancelled also ends the timed checks.
        setcancelled(true);
        doLog("AppUpdate: Update cancelled by user");
        setLastResult("Cancelled by user");
        dropWork();
        return false;
    }
    // The program is ending: the running build stays, the next start checks again.
    if (stopping()) {
        dropWork();
        return false;
    }
    if (!ApplyUpdateFile()) {
        doLog("AppUpdate: Could not apply update file", true);
        setLastResult("Could not apply update: " + error());
        dropWork();
        // Only a fault of the build itself keeps it out; anything else is tried again.
        if (buildAtFault_ && exeFile_ && !stopping()) refuse(*exeFile_);
        return false;
    }
    bool applied = true;
    // With AutoRestart the result is AppRestart's; otherwise onReady tells the UI that the new
    // build is in place.
    if (AutoRestart()) {
        applied = AppRestart();  // when it cannot restart, the running build goes back
    } else if (onReady) {
        kq::core::callOnUi([this] { onReady(); });
    }
    dropWork();
    return applied;
}

void txAppUpdate::dropWork() {
    // The download goes first, so an unplaced work file is removed while the folder lock is still
    // held; the reverse order would remove it after another start could take the lock.
    work_.reset();  // removes an unplaced download, under the lock
    folderLock_.reset();
}

bool txAppUpdate::takeFolderLock() {
    std::string reason;
    bool busy = false;
    folderLock_ = kq::services::UpdateFolderLock::tryTake(LockFile(), reason, &busy);
    if (!folderLock_) {
        // A lock that another start holds is a normal line; any other failure to take it is logged
        // as an error.
        doLog("AppUpdate: not updating now: " + reason + "; checking again later", !busy);
        setLastResult("Not updated now: " + reason);
        return false;
    }
    // What another start recorded meanwhile (an update, a refusal) is the record to go on from.
    if (gotCFG_) cfg_->Load();
    return true;
}

void txAppUpdate::noteReplacedBuild() {
    struct stat st {};
    // The file now at the program's path differs from the one this process started from, so the
    // folder is up to date while the process runs an older build.
    const bool replaced = startFile_ && ::stat(AppFullFN().c_str(), &st) == 0 &&
                          !kq::services::sameFile(*startFile_, st);
    if (replaced) {
        doLog("AppUpdate: another start installed a newer build here; this one runs the old build");
        setLastResult("A newer build is installed; restart the program to run it");
        return;
    }
    doLog("AppUpdate: no update needed");
    setLastResult("Checked, Up to date");
}

bool txAppUpdate::heldBack(bool& retryNoted) {
    const std::int64_t current = kq::services::dayMs(now());
    const TDateTime updated = cfg_->UpdateTime();
    if (updated != TDateTime{}) {
        // The gap is at least kMinimumUpdateGapMs, or CheckInterval when longer. With a gap of
        // 600000, an update 300000 ms ago holds the check, and so does one apparently 300000 ms in
        // the future.
        const std::int64_t gap = std::max<std::int64_t>(kMinimumUpdateGapMs, CheckInterval());
        const std::int64_t since = current - kq::services::dayMs(updated);
        // A clock set back counts as no time passed.
        if (since < gap && since > -gap) {
            doLog("AppUpdate: updated " + std::to_string(since / 1000) +
                  " s ago; no further update before " + std::to_string(gap / 1000) + " s");
            setLastResult("Updated recently, the next update waits");
            return true;
        }
    }
    // A refused build is known by its server write time and size; only a check that was asked for
    // tries it again.
    if (exeFile_ && cfg_->WasRefused(exeFile_->svWriteTime, exeFile_->Size)) {
        if (state_.read(&State::retryRefused)) {
            if (!retryNoted) doLog("AppUpdate: trying the build refused before again, as asked");
            retryNoted = true;
            return false;
        }
        doLog("AppUpdate: this build was refused before; waiting for another");
        setLastResult("Refused before, waiting for another build");
        return true;
    }
    return false;
}

void txAppUpdate::refuse(const kqzFile& file) {
    // The refusal is kept in the settings under the build's server time and size; when they cannot
    // be saved, only this start's copy holds it.
    if (!cfg_->SetRefused(file.svWriteTime, file.Size)) {
        zorvOf(*this).error("AppUpdate: cannot save the refusal",
                            "this start remembers it; the next one tries the build again");
    }
    doLog("AppUpdate: refused the build of " + kq::services::regionalText(file.svWriteTime) + ", " +
              std::to_string(file.Size) + " bytes, until the server has another",
          true);
    setLastResult("Could not apply update: " + error() + "; this build is refused");
}

void txAppUpdate::init() {
    zorvOf(*this).Send("txAppUpdate.init", xNormal);
    const std::string server = serviceUri();
    // After this refusal no connection is made, Connected stays false, and every GetEXE ends here
    // again, so nothing is fetched from that service.
    if (const std::string why = kq::services::updateServiceProblem(server); !why.empty()) {
        // Nothing is asked of a service the program cannot trust with its code.
        setError("Update service " + Server() + " refused: " + why);
        zorvOf(*this).error("AppUpdate", error());
        return;
    }
    exeFile_.reset();  // its client goes now
    // A fresh client: fsReady marks the connection ready and fsError records a failure.
    fs_ = txDataService::Create<txFS>("");
    fs_->onerror = [this](int code, const std::string& aMsg, QObject* object) {
        fsError(code, aMsg, object);
    };
    fs_->onReady = txNotifyEvent(this, &txAppUpdate::fsReady);
    fs_->setTimeout(kConnectTimeoutMs);
    auto& settings = fs_->Connection()->xdclient().settings();
    // The host may replace the client's call timeouts.
    if (host_.callTimeouts) settings.callTimeouts = *host_.callTimeouts;
    // A stop ends the check's calls and the download in flight at once.
    settings.cancel = &killFlag();
    // The connection gets the raw URI with its credentials; only messages use the masked Server().
    fs_->SetURI(server);
    fs_->AddClientInfo("xApp Auto Update");
}

void txAppUpdate::fsReady(QObject*) {
    // A ready connection clears the error an earlier failure left.
    setError("");
    state_.write(&State::connected, true);
}

void txAppUpdate::fsError(int, const std::string& aMsg, QObject*) {
    // The message may quote the service URI, so its credentials are masked before it is stored or
    // logged.
    const std::string text = kq::services::maskCredentialsIn(aMsg, serviceUri());
    setError(text);
    zorvOf(*this).error("AppUpdate FS COnnection error", text);
}

bool txAppUpdate::GetEXE() {
    // When the connection is still not ready after init, the check fails here and the next check
    // connects again.
    if (!Connected()) init();
    if (!Connected()) return false;
    bool found = false;
    try {
        // The old record goes before the fetch, so a failed fetch leaves none.
        exeFile_.reset();
        const std::string serverExe = ServerEXE();
        exeFile_ = fs_->GetFile(serverExe, true);
        if (exeFile_) {
            zorv().Send("exefile", *exeFile_, xNormal);
        } else {
            zorv().Send("Not assigned EXEfile", xNormal);
        }
        if (exeFile_) {
            if (!exeFile_->Exists) {
                setError("File not on server: " + serverExe);
            } else if (!exeFile_->Error.empty()) {
                setError("Server Errror: " + exeFile_->Error);
            } else {
                setError("");
                // The record's local side is pointed at the program's path, so isOlder answers for
                // the running build and decides NeedsUpdate.
                kqzLocalFile& running = exeFile_->local();
                running.FullFN = AppFullFN();
                setNeedsUpdate(running.isOlder());
                found = true;
            }
        }
    } catch (const std::exception& e) {
        found = false;
        setError(e.what());
        zorvOf(*this).error("GetEXE", e.what());
    }
    if (found) {
        doLog("Appupdate CheckEXE");
    } else {
        zorvOf(*this).error("AppUpdate error " + error(), *this);
    }
    return found;
}

bool txAppUpdate::Del(const std::string& path) {
    // A file already gone counts as deleted, so Del also means "make sure it is gone".
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    zorvOf(*this).error("Del", path + ": " + kq::text::ErrorText(errno));
    return false;
}

// ---- the new build --------------------------------------------------------------------------

bool txAppUpdate::GetUpdateFile() {
    try {
        if (!Connected()) init();
        if (!Connected()) return false;
        // A work file a live writer holds belongs to another start of the program; anything
        // else left there goes, or the download reports it.
        std::string busy;
        if (kq::services::removeStaleWorkFile(DLTempFile(), busy) ==
            kq::services::WorkFileRemoval::HeldByWriter) {
            setError("Download error local: " + DLTempFile() + ": " + busy);
            doLog("AppUpdate: GetUpdateFile  " + error(), true);
            return false;
        }
        // The record GetEXE fetched in this check is reused; it is fetched again only when
        // missing.
        if (!exeFile_ && !GetEXE()) return false;
        kqzFile& file = *exeFile_;
        kqzLocalFile& local = file.local();
        // From here local() names the work file, not the program, so DoUpdate's isOlder check
        // under the lock has to run before this call.
        local.FullFN = DLTempFile();
        // Old errors are cleared, so only this download's errors decide below.
        file.Error.clear();
        local.error.clear();
        download(file);
        if (!file.Error.empty() || !local.error.empty()) {
            // Dropping work_ removes the partial download it wrote.
            work_.reset();
            setError(!file.Error.empty() ? "Download error: " + file.Error
                                         : "Download error local: " + local.error);
            doLog("AppUpdate: GetUpdateFile  " + error(), true);
            setLastResult("Download failed, tried again at the next check: " + error());
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        setError(e.what());
        doLog(std::string("AppUpdate: GetUpdateFile ") + e.what(), true);
        return false;
    }
}

void txAppUpdate::download(kqzFile& file) {
    kqzLocalFile& local = file.local();
    if (!file.Exists) {
        file.Error = "ServerFile is marked as does not exist";
        return;
    }
    const std::uint64_t cap = fs_->Connection()->xdclient().settings().maxStreamBytes;
    // A build's size must be 1 to cap bytes: a record of 0 bytes, or of cap plus one, is refused
    // before any transfer.
    if (file.Size <= 0 || static_cast<std::uint64_t>(file.Size) > cap) {
        file.Error = "the record's size " + std::to_string(file.Size) +
                     " is not one of a build (1 to " + std::to_string(cap) + " bytes)";
        return;
    }
    const auto size = static_cast<std::uint64_t>(file.Size);
    // The running program's permissions are given to the new build when the work file is finished.
    const std::optional<unsigned> mode = kq::services::fileMode(AppFullFN());
    if (!mode) {
        local.error = "cannot read the permissions of " + AppFullFN();
        return;
    }
    work_ = std::make_unique<kq::services::UpdateWorkFile>(local.FullFN);
    kq::services::UpdateWorkFile& work = *work_;
    if (!work.ok()) {
        local.error = work.error();
        return;
    }
    enum class Cut { None, Stopping, TooLong, LocalWrite } cut = Cut::None;
    try {
        // Returning false ends the transfer, and cut keeps the reason for the catch below. With a
        // size of 1000, 900 bytes written and a piece of 200, the total would be 1100, so the
        // piece is refused before it is written.
        fs_->DownloadTo(file, [&](std::string_view piece) {
            if (stopping()) {
                cut = Cut::Stopping;
            } else if (work.size() + piece.size() > size) {
                cut = Cut::TooLong;
            } else if (!work.write(piece)) {
                cut = Cut::LocalWrite;
            }
            return cut == Cut::None;
        });
    } catch (const std::exception& e) {
        // cut tells an end this side asked for from the client's own failure; only Cut::None keeps
        // the exception's message.
        switch (cut) {
            case Cut::LocalWrite:
                local.error = work.error();
                break;
            case Cut::Stopping:
                file.Error = "abandoned: the program is ending";
                break;
            case Cut::TooLong:
                file.Error =
                    "the server sent more than the record's " + std::to_string(size) + " bytes";
                break;
            case Cut::None:
                file.Error = e.what();
                break;
        }
        return;  // the work file goes with work_
    }
    // A transfer that ends without error but short of the record's size is refused too.
    if (work.size() != size) {
        file.Error = "received " + std::to_string(work.size()) + " bytes where the record says " +
                     std::to_string(size);
        return;
    }
    // finish sets the permissions and the server's write time, which ApplyUpdateFile then checks
    // to the millisecond.
    if (!work.finish(*mode, file.svWriteTime)) {
        local.error = work.error();
        return;
    }
    file.downloaded = true;
    file.dlskipped = false;
    local.Downloaded = now();
    local.Skipped = false;
    zorvOf(*this).Send("downloaded " + file.FullFN, local.FullFN, xNormal);
}

bool txAppUpdate::swapStep(kq::services::SwapStep step, const std::string& from,
                           const std::string& to, std::string& reason) {
    // The host may perform the swap steps itself; otherwise performSwapStep does.
    if (host_.swapStep) return host_.swapStep(step, from, to, reason);
    return kq::services::performSwapStep(step, from, to, reason);
}

// The swap. The new build must first show that it runs here. Then the running build gets a
// second name (a hard link) and the new one is renamed over the program's path in one step:
// whenever the process ends, a runnable program is at that path. A step that fails leaves the
// running build at the path.
bool txAppUpdate::ApplyUpdateFile() {
    using kq::services::SwapStep;
    const std::string exe = AppFullFN();
    const std::string aside = AppTempFile();
    const std::string work = DLTempFile();
    // Cleared first, so only this apply's failure can get the build refused.
    buildAtFault_ = false;
    try {
        if (!kq::services::regularFileExists(work)) {
            return fail("Apply: download file not present " + work);
        }
        if (!exeFile_) return fail("Apply: no server record for " + work);
        // A file system that cannot keep the server's time to the millisecond would make the
        // new build look older than the server's at every check, and update it again and again.
        const std::optional<TDateTime> kept = kq::services::fileWriteTime(work);
        if (!kept || kq::services::dayMs(*kept) != kq::services::dayMs(exeFile_->svWriteTime)) {
            return fail("Apply: the file system does not keep the write time of " + work +
                        " to the millisecond");
        }
        std::string why;
        // Only the check's own download, still the file it wrote, goes in.
        if (!work_ || !work_->stillAtPath()) {
            return fail("Apply: " + work + " is not the file this check downloaded");
        }
        if (!kq::services::isProgramForThisMachine(work, why)) {
            zorvOf(*this).error("Apply", work + ": " + why);
            // A file that is not a program for this system is the build's own fault, so DoUpdate
            // refuses it.
            buildAtFault_ = true;
            return fail("Apply: the download is not a program for this system: " + work);
        }
        if (!kq::services::startsHere(work, host_.startProbeBound, &killFlag(), why)) {
            // A probe cut short by a stop is not held against the build.
            buildAtFault_ = !stopping();
            return fail("Apply: the download does not start here: " + work + ": " + why);
        }
        // Any old file at the aside name is removed first, so the running build's second name can
        // be made there.
        if (!Del(aside)) return fail("Apply: cannot delete apptempfile " + aside);
        std::string reason;
        if (!swapStep(SwapStep::KeepRunningBuild, exe, aside, reason)) {
            return fail("Apply: cannot link " + exe + " to " + aside + ": " + reason);
        }
        // The work file is checked once more just before the rename, so a file put there meanwhile
        // does not take the program's place.
        if (!work_->stillAtPath() || !swapStep(SwapStep::PutNewBuildInPlace, work, exe, reason)) {
            // An empty reason means the short-circuit stopped at stillAtPath.
            if (reason.empty()) reason = "it is not the file this check downloaded";
            // The running build is still at its path; its second name goes.
            Del(aside);
            kq::services::syncFolderOf(exe);
            return fail("Apply: cannot rename " + work + " to " + exe + ": " + reason);
        }
        // Once placed, the work file is no longer removed when work_ goes.
        work_->placed();
        kq::services::syncFolderOf(exe);
        zorvOf(*this).Send("Applied Update", *this, xNormal);
        // The time recorded here is what heldBack measures its gap from; when it cannot be saved
        // the update stays applied and only the gap is lost.
        if (!cfg_->SetUpdated(now())) {
            zorvOf(*this).error("AppUpdate: cannot save the update record",
                                "the settings file cannot be written");
        }
        return true;
    } catch (const std::exception& e) {
        // Any step that throws leaves the same state as one that fails: the error is recorded and
        // false answered.
        setError(e.what());
        zorvOf(*this).error(std::string("ApplyUpdateFile ") + e.what());
        return false;
    }
}
