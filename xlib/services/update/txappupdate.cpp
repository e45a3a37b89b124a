#include "xlib/services/update/txappupdate.h"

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
#include "xlib/services/update/service_uri.h"
#include "xlib/services/update/update_files.h"
#include "zorv/client/tlogtest.h"

using kq::log::zorvOf;

namespace {

// `path` with the extension of its file name replaced by `ext` (added when it has none).
std::string withExtension(const std::string& path, const std::string& ext) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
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
    gotCFG_ = cfg_->Load();
    zorvOf(*this).Send("txAppUpdate created", *this, xNormal);
    setLogEnable(true);  // also when the file says otherwise: the start is always logged
    std::lock_guard lock(mutex_);
    checkCount_ = 0;
}

txAppUpdate::~txAppUpdate() {
    cfg_->setAU(nullptr);
}

// ---- state ----------------------------------------------------------------------------------

std::string txAppUpdate::Server() const {
    std::lock_guard lock(mutex_);
    return server_;
}

void txAppUpdate::setServer(const std::string& value) {
    std::lock_guard lock(mutex_);
    server_ = value;
}

std::string txAppUpdate::ServerPath() const {
    std::lock_guard lock(mutex_);
    return serverPath_;
}

void txAppUpdate::setServerPath(const std::string& value) {
    std::lock_guard lock(mutex_);
    serverPath_ = value;
    if (serverPath_.empty() || serverPath_.back() != '\\') serverPath_.push_back('\\');
}

std::string txAppUpdate::AppExe() const {
    const auto slash = host_.exePath.rfind('/');
    return slash == std::string::npos ? host_.exePath : host_.exePath.substr(slash + 1);
}

std::string txAppUpdate::AppPath() const {
    const auto slash = host_.exePath.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : host_.exePath.substr(0, slash);
}

std::string txAppUpdate::AppFullFN() const {
    const std::string folder = AppPath();
    return folder.back() == '/' ? folder + AppExe() : folder + "/" + AppExe();
}

std::string txAppUpdate::ServerEXE() const {
    std::lock_guard lock(mutex_);
    if (!serverExe_.empty()) return serverExe_;
    const std::string exe = AppExe();
    return serverPath_ + rEXT(exe) + "\\" + exe;
}

void txAppUpdate::setServerEXE(const std::string& value) {
    std::lock_guard lock(mutex_);
    serverExe_ = value;
}

bool txAppUpdate::Connected() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

bool txAppUpdate::NeedsUpdate() const {
    std::lock_guard lock(mutex_);
    return needsUpdate_;
}

void txAppUpdate::setNeedsUpdate(bool value) {
    {
        std::lock_guard lock(mutex_);
        needsUpdate_ = value;
    }
    if (value && onNeedsUpdate) {
        bool answer = false;  // not used: the check goes on whatever the handler says
        onNeedsUpdate(answer);
    }
}

std::string txAppUpdate::AppTempFile() const {
    return withExtension(AppFullFN(), ".temp.exe");
}

std::string txAppUpdate::DLTempFile() const {
    return withExtension(AppFullFN(), ".temp.dl");
}

std::string txAppUpdate::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void txAppUpdate::setError(const std::string& value) {
    {
        std::lock_guard lock(mutex_);
        error_ = value;
    }
    if (!value.empty() && onError) kq::core::callOnUi([this, value] { onError(value); });
}

bool txAppUpdate::AutoRestart() const {
    std::lock_guard lock(mutex_);
    return autoRestart_;
}

void txAppUpdate::setAutoRestart(bool value) {
    std::lock_guard lock(mutex_);
    autoRestart_ = value;
}

int txAppUpdate::CheckInterval() const {
    std::lock_guard lock(mutex_);
    return checkInterval_;
}

void txAppUpdate::setCheckInterval(int value) {
    std::lock_guard lock(mutex_);
    checkInterval_ = value;
}

bool txAppUpdate::CheckOnStartup() const {
    std::lock_guard lock(mutex_);
    return checkOnStartup_;
}

void txAppUpdate::setCheckOnStartup(bool value) {
    std::lock_guard lock(mutex_);
    checkOnStartup_ = value;
}

TDateTime txAppUpdate::lastCheck() const {
    std::lock_guard lock(mutex_);
    return lastCheck_;
}

void txAppUpdate::setlastCheck(TDateTime value) {
    std::lock_guard lock(mutex_);
    lastCheck_ = value;
}

bool txAppUpdate::UpdateRequested() const {
    std::lock_guard lock(mutex_);
    return updateRequested_;
}

void txAppUpdate::setUpdateRequested(bool value) {
    std::lock_guard lock(mutex_);
    updateRequested_ = value;
    if (value) wake_.notify_all();
}

bool txAppUpdate::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void txAppUpdate::setcancelled(bool value) {
    std::lock_guard lock(mutex_);
    cancelled_ = value;
}

bool txAppUpdate::LogEnable() const {
    std::lock_guard lock(mutex_);
    return logEnable_;
}

void txAppUpdate::setLogEnable(bool value) {
    std::lock_guard lock(mutex_);
    logEnable_ = value;
}

int txAppUpdate::CheckCount() const {
    std::lock_guard lock(mutex_);
    return checkCount_;
}

std::string txAppUpdate::LastResult() const {
    std::lock_guard lock(mutex_);
    return lastResult_;
}

void txAppUpdate::setLastResult(const std::string& value) {
    std::lock_guard lock(mutex_);
    lastResult_ = value;
}

void txAppUpdate::RequestUpdate() {
    setUpdateRequested(true);
}

// ---- the thread -----------------------------------------------------------------------------

TDateTime txAppUpdate::now() const {
    return host_.clock ? host_.clock() : TDateTime::now();
}

void txAppUpdate::Execute() {
    while (!stopping()) {
        bool requested = false;
        try {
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
    std::lock_guard lock(mutex_);
    wake_.notify_all();
}

void txAppUpdate::waitForNextPass() {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, host_.passWait, [this] { return updateRequested_ || stopping(); });
}

bool txAppUpdate::takeRequest() {
    std::lock_guard lock(mutex_);
    const bool requested = updateRequested_;
    updateRequested_ = false;
    return requested;
}

bool txAppUpdate::timedCheckDue() {
    const TDateTime current = now();
    std::lock_guard lock(mutex_);
    if (checkInterval_ == 0 || cancelled_) return false;
    const std::int64_t passed = kq::services::dayMs(current) - kq::services::dayMs(lastCheck_);
    return passed >= static_cast<std::int64_t>(checkInterval_);
}

bool txAppUpdate::Pass() {
    if (Server().empty()) {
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
    if (!LogEnable()) return;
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
    setError(text);
    return false;
}

// ---- one check ------------------------------------------------------------------------------

bool txAppUpdate::DoUpdate(bool force) {
    {
        const TDateTime started = now();
        std::lock_guard lock(mutex_);
        lastCheck_ = started;
        ++checkCount_;
    }
    if (!GetEXE()) {
        doLog("AppUpdate: Could not getexe", true);
        setLastResult("Could not find app on server");
        return false;
    }
    if (!force && !NeedsUpdate()) {
        doLog("AppUpdate: no update needed");
        setLastResult("Checked, Up to date");
        return false;
    }
    if (heldBack()) return false;
    if (!GetUpdateFile()) return false;
    bool canUpdate = true;
    if (onCanUpdate) {
        canUpdate = false;
        kq::core::callOnUi([this, &canUpdate] { onCanUpdate(canUpdate); });
    }
    if (!canUpdate) {
        setcancelled(true);
        doLog("AppUpdate: Update cancelled by user");
        setLastResult("Cancelled by user");
        Del(DLTempFile());
        return false;
    }
    // The program is ending: the running build stays, the next start checks again.
    if (stopping()) {
        Del(DLTempFile());
        return false;
    }
    if (!ApplyUpdateFile()) {
        doLog("AppUpdate: Could not apply update file", true);
        setLastResult("Could not apply update");
        Del(DLTempFile());
        if (exeFile_ && !stopping()) refuse(*exeFile_);
        return false;
    }
    if (AutoRestart()) {
        AppRestart();
    } else if (onReady) {
        kq::core::callOnUi([this] { onReady(); });
    }
    return true;
}

bool txAppUpdate::heldBack() {
    const std::int64_t current = kq::services::dayMs(now());
    const TDateTime updated = cfg_->UpdateTime();
    if (updated != TDateTime{}) {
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
    if (exeFile_ && cfg_->WasRefused(exeFile_->svWriteTime, exeFile_->Size)) {
        doLog("AppUpdate: this build was refused before; waiting for another");
        setLastResult("Refused before, waiting for another build");
        return true;
    }
    return false;
}

void txAppUpdate::refuse(const kqzFile& file) {
    cfg_->SetRefused(file.svWriteTime, file.Size);
    doLog("AppUpdate: refused the build of " + kq::services::regionalText(file.svWriteTime) + ", " +
              std::to_string(file.Size) + " bytes, until the server has another",
          true);
}

void txAppUpdate::init() {
    zorvOf(*this).Send("txAppUpdate.init", xNormal);
    const std::string server = Server();
    if (const std::string why = kq::services::updateServiceProblem(server); !why.empty()) {
        // Nothing is asked of a service the program cannot trust with its code.
        setError("Update service " + server + " refused: " + why);
        zorvOf(*this).error("AppUpdate", error());
        return;
    }
    exeFile_.reset();  // its client goes now
    fs_ = txDataService::Create<txFS>("");
    fs_->onerror = [this](int code, const std::string& aMsg, QObject* object) {
        fsError(code, aMsg, object);
    };
    fs_->onReady = txNotifyEvent(this, &txAppUpdate::fsReady);
    fs_->setTimeout(kConnectTimeoutMs);
    auto& settings = fs_->Connection()->xdclient().settings();
    if (host_.callTimeouts) settings.callTimeouts = *host_.callTimeouts;
    // A stop ends the check's calls and the download in flight at once.
    settings.cancel = &killFlag();
    fs_->SetURI(server);
    fs_->AddClientInfo("xApp Auto Update");
}

void txAppUpdate::fsReady(QObject*) {
    setError("");
    std::lock_guard lock(mutex_);
    connected_ = true;
}

void txAppUpdate::fsError(int, const std::string& aMsg, QObject*) {
    setError(aMsg);
    zorvOf(*this).error("AppUpdate FS COnnection error", aMsg);
}

bool txAppUpdate::GetEXE() {
    if (!Connected()) init();
    if (!Connected()) return false;
    bool found = false;
    try {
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
        if (!exeFile_ && !GetEXE()) return false;
        kqzFile& file = *exeFile_;
        kqzLocalFile& local = file.local();
        local.FullFN = DLTempFile();
        file.Error.clear();
        local.error.clear();
        download(file);
        if (!file.Error.empty()) {
            setError("Download error: " + file.Error);
            doLog("AppUpdate: GetUpdateFile  " + error(), true);
            return false;
        }
        if (!local.error.empty()) {
            setError("Download error local: " + local.error);
            doLog("AppUpdate: GetUpdateFile  " + error(), true);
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
    if (file.Size <= 0 || static_cast<std::uint64_t>(file.Size) > cap) {
        file.Error = "the record's size " + std::to_string(file.Size) +
                     " is not one of a build (1 to " + std::to_string(cap) + " bytes)";
        return;
    }
    const auto size = static_cast<std::uint64_t>(file.Size);
    const std::optional<unsigned> mode = kq::services::fileMode(AppFullFN());
    if (!mode) {
        local.error = "cannot read the permissions of " + AppFullFN();
        return;
    }
    kq::services::UpdateWorkFile work(local.FullFN);
    if (!work.ok()) {
        local.error = work.error();
        return;
    }
    enum class Cut { None, Stopping, TooLong, LocalWrite } cut = Cut::None;
    try {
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
        return;  // the work file goes with `work`
    }
    if (work.size() != size) {
        file.Error = "received " + std::to_string(work.size()) + " bytes where the record says " +
                     std::to_string(size);
        return;
    }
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
        if (!kq::services::isProgramForThisMachine(work, why)) {
            zorvOf(*this).error("Apply", work + ": " + why);
            return fail("Apply: the download is not a program for this system: " + work);
        }
        if (!kq::services::startsHere(work, host_.startProbeBound, &killFlag(), why)) {
            return fail("Apply: the download does not start here: " + work + ": " + why);
        }
        if (!Del(aside)) return fail("Apply: cannot delete apptempfile " + aside);
        std::string reason;
        if (!swapStep(SwapStep::KeepRunningBuild, exe, aside, reason)) {
            return fail("Apply: cannot link " + exe + " to " + aside + ": " + reason);
        }
        if (!swapStep(SwapStep::PutNewBuildInPlace, work, exe, reason)) {
            // The running build is still at its path; its second name goes.
            Del(aside);
            kq::services::syncFolderOf(exe);
            return fail("Apply: cannot rename " + work + " to " + exe + ": " + reason);
        }
        kq::services::syncFolderOf(exe);
        zorvOf(*this).Send("Applied Update", *this, xNormal);
        cfg_->SetUpdated(now());
        return true;
    } catch (const std::exception& e) {
        setError(e.what());
        zorvOf(*this).error(std::string("ApplyUpdateFile ") + e.what());
        return false;
    }
}

// ---- the restart ----------------------------------------------------------------------------

std::vector<std::string> txAppUpdate::RestartArguments() const {
    std::vector<std::string> arguments;
    auto add = [&arguments](const std::vector<std::string>& items) {
        for (const std::string& item : items)
            if (!item.empty()) arguments.push_back(item);
    };
    const std::vector<std::string> restartItems =
        kq::services::splitCommandLine(cfg_->RestartParams());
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
    add(restartItems);
    add(kq::services::splitCommandLine(cfg_->TempParam()));
    return arguments;
}

std::optional<kq::services::RestartTrial> txAppUpdate::pendingRestartTrial() const {
    std::lock_guard lock(mutex_);
    return restartTrial_;
}

bool txAppUpdate::AppRestart() {
    const std::vector<std::string> arguments = RestartArguments();
    kq::services::RestartTrial trial;
    trial.exePath = AppFullFN();
    trial.keptPath = AppTempFile();
    trial.arguments = arguments;
    if (exeFile_) {
        trial.serverTime = exeFile_->svWriteTime;
        trial.serverSize = exeFile_->Size;
    }
    // Written before the new build starts: it clears it once it has come up.
    cfg_->setRestartTrial(true);
    cfg_->Save();
    bool started = false;
    const kq::core::HandoverResult handed =
        kq::core::callOnUi([this, &arguments, &started, &trial] {
            const std::optional<kq::services::StartedProcess> process =
                host_.restart ? host_.restart(arguments) : std::nullopt;
            started = process.has_value();
            if (!started) return;
            // Recorded here, on the UI thread, before the application can reach its end.
            trial.pid = process->pid;
            std::lock_guard lock(mutex_);
            restartTrial_ = trial;
        });
    if (handed != kq::core::HandoverResult::Ran || !started) {
        cfg_->setRestartTrial(false);
        cfg_->Save();
    }
    if (handed != kq::core::HandoverResult::Ran) {
        zorvOf(*this).error("AppRestart",
                            "the UI thread did not take the restart; the new build runs from the "
                            "next start");
        return false;
    }
    if (!started) {
        doLog("AppUpdate: Could not restart; the new build runs from the next start", true);
        return false;
    }
    cfg_->setTempParam("");
    return true;
}
