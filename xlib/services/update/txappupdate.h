#pragma once

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/request.h"
#include "platform/reflection/tdatetime.h"
#include "xlib/core/synchronized.h"
#include "xlib/core/txthread.h"
#include "xlib/services/files/kqzfile.h"
#include "xlib/services/files/txfs.h"
#include "xlib/services/update/restart_trial.h"
#include "xlib/services/update/txappupdatecfg.h"
#include "xlib/services/update/update_files.h"

namespace kq::services {

// The process a restart started (0 when the starter cannot tell).
struct StartedProcess {
    explicit StartedProcess(pid_t process) : pid(process) {}
    pid_t pid;
};

// What the update thread needs from the program around it, given once when it is made.
struct AppUpdateHost {
    // The running executable's full path, taken once at start-up: after a swap the process's
    // own link (/proc/self/exe) names the moved-aside file, the path the new build.
    std::string exePath;
    // The program's own arguments, passed on by a restart when the settings say CopyParams.
    std::vector<std::string> arguments;
    // Runs on the UI thread: starts the executable again with this argument vector and these
    // changes to its environment (spawnProcess) and ends the application. Answers the new
    // process (0 when not known), nothing when the start failed (the program then keeps running).
    std::function<std::optional<StartedProcess>(const std::vector<std::string>& arguments,
                                                const EnvironmentChanges& environment)>
        restart;
    // Local wall-clock time now; TDateTime::now when empty.
    std::function<TDateTime()> clock;
    // Performs one file step of the swap; kq::services::performSwapStep when empty (tests stop
    // after a step, or make one fail). False with `reason` set when nothing changed.
    std::function<bool(SwapStep step, const std::string& from, const std::string& to,
                       std::string& reason)>
        swapStep;
    // How long a downloaded build gets to show that it starts here.
    std::chrono::milliseconds startProbeBound = kStartProbeBound;
    // The wait between two passes, cut short by a requested check and by the stop.
    std::chrono::milliseconds passWait{1000};
    // A check interval below this (but not 0) is raised to it. The program takes it from
    // KQ3_UPDATE_MIN_CHECK_MS when that is set (for its own tests).
    std::chrono::milliseconds shortestCheckInterval{60000};
    // The bounds of the check's calls to the update service in place of kq::http::kCallTimeouts
    // (each phase still within txFS::kTimeoutMs): for tests, and for links too slow for those.
    std::optional<kq::http::Timeouts> callTimeouts;
};

}  // namespace kq::services

// The self-update: a thread that keeps the program's executable in step with the build on the
// update file service. Once a second it looks whether a check was requested or the check
// interval has passed; a check fetches the server's record of the executable
// (ServerEXE: "\xApps\<name without extension>\<name>" under the service's active root) and,
// when the server's write time is later than the running file's, downloads the build beside
// the executable (DLTempFile), makes sure it is a program that starts on this machine (its
// "--help" ends with 0), keeps the running file under a second name (AppTempFile, a hard link),
// renames the new one over the program's path in one step (so a runnable program is there at
// every instant), records the update in the settings and restarts the program on the UI thread,
// on trial (kq::services::RestartTrial) until the new build has come up.
//
// No update loop: after an applied update no further one is applied before a full check
// interval, at least kMinimumUpdateGapMs, has passed; a build refused for a fault of its own (not
// a program for this machine, does not start here, did not come up after the restart) is not
// downloaded again until its server time or size changes; the restart arguments are the same at
// every restart, and go without RestartParams after a new build refused them.
//
// Made suspended by InitAppUpdate (xlib/services/update/app_update_startup.h) and started there; an
// empty Server means no checks at all. The state below is shared with the UI thread under one
// lock, held only for a read or a write. Log lines of the checks go to the UI thread through the
// hand-over service (directly when it does not take them, e.g. while the program ends). Stop it
// with kq::core::freeServing: the stop cuts the wait short and abandons a download in flight,
// whose work file is removed.
class txAppUpdate : public txthread, public kq::services::AppUpdateLink {
    Q_OBJECT
    Q_PROPERTY(std::string Server READ Server WRITE setServer)
    Q_PROPERTY(std::string ServerPath READ ServerPath WRITE setServerPath)
    Q_PROPERTY(std::string AppExe READ AppExe)
    Q_PROPERTY(std::string AppPath READ AppPath)
    Q_PROPERTY(std::string AppFullFN READ AppFullFN)
    Q_PROPERTY(std::string ServerEXE READ ServerEXE WRITE setServerEXE)
    Q_PROPERTY(bool Connected READ Connected)
    Q_PROPERTY(bool NeedsUpdate READ NeedsUpdate WRITE setNeedsUpdate)
    Q_PROPERTY(std::string AppTempFile READ AppTempFile)
    Q_PROPERTY(std::string DLTempFile READ DLTempFile)
    Q_PROPERTY(std::string error READ error WRITE setError)
    Q_PROPERTY(bool AutoRestart READ AutoRestart WRITE setAutoRestart)
    Q_PROPERTY(int CheckInterval READ CheckInterval WRITE setCheckInterval)
    Q_PROPERTY(bool CheckOnStartup READ CheckOnStartup WRITE setCheckOnStartup)
    Q_PROPERTY(TDateTime lastCheck READ lastCheck WRITE setlastCheck)
    Q_PROPERTY(bool UpdateRequested READ UpdateRequested WRITE setUpdateRequested)
    Q_PROPERTY(bool cancelled READ cancelled WRITE setcancelled)
    Q_PROPERTY(txAppUpdateCFG* cfg READ cfg)
    Q_PROPERTY(bool LogEnable READ LogEnable WRITE setLogEnable)
    Q_PROPERTY(int CheckCount READ CheckCount)
    Q_PROPERTY(std::string LastResult READ LastResult WRITE setLastResult)

public:
    static constexpr const char* kDefaultServerPath = "\\xApps\\";
    static constexpr int kConnectTimeoutMs = txFS::kTimeoutMs;
    static constexpr std::int64_t kMinimumUpdateGapMs = 60000;

    // Suspended, with the settings file read (GotCFG) and LogEnable on.
    explicit txAppUpdate(kq::services::AppUpdateHost host);
    ~txAppUpdate() override;

    // The service URI with its user and password shown as "***" (for logs and windows).
    std::string Server() const;
    void setServer(const std::string& value);
    // The service URI as set, credentials and all: for the client only.
    std::string serviceUri() const;
    // "\xApps\" until set; a value not ending in "\" gets one.
    std::string ServerPath() const;
    void setServerPath(const std::string& value);
    std::string AppExe() const;     // the executable's file name
    std::string AppPath() const;    // its folder
    std::string AppFullFN() const;  // AppPath and AppExe joined
    // The set value, else ServerPath + AppExe without its extension + "\" + AppExe.
    std::string ServerEXE() const;
    void setServerEXE(const std::string& value);
    bool Connected() const;
    bool NeedsUpdate() const;
    // Setting true calls onNeedsUpdate (when assigned) on the calling thread.
    void setNeedsUpdate(bool value);
    std::string AppTempFile() const;  // AppFullFN with the extension ".temp.exe"
    std::string DLTempFile() const;   // AppFullFN with the extension ".temp.dl"
    std::string LockFile() const;     // AppFullFN with the extension ".update.lock"
    std::string TrialFile() const;    // AppFullFN with the extension ".temp.trial"
    std::string error() const override;
    // A text that is not empty also goes to onError (when assigned) on the UI thread.
    void setError(const std::string& value);
    bool AutoRestart() const;
    void setAutoRestart(bool value);
    int CheckInterval() const;  // milliseconds between timed checks; 0: none
    // Below the host's shortest interval (60 s), but not 0, counts as that interval.
    void setCheckInterval(int value) override;
    bool CheckOnStartup() const;  // carried; the first check runs at once anyway
    void setCheckOnStartup(bool value);
    TDateTime lastCheck() const override;  // when the last check started; 0 before the first
    void setlastCheck(TDateTime value);
    bool UpdateRequested() const;
    void setUpdateRequested(bool value);
    bool cancelled() const;  // the last update was refused; stops timed checks until cleared
    void setcancelled(bool value);
    txAppUpdateCFG* cfg() const { return cfg_.get(); }
    txAppUpdate* updateThread() override { return this; }
    bool LogEnable() const;
    void setLogEnable(bool value) override;
    int CheckCount() const;
    std::string LastResult() const override;
    void setLastResult(const std::string& value);
    // What the start-up found (another start updating, a trial left open, ...); empty when
    // nothing. Shown until the first check.
    void setStartNote(const std::string& value);

    bool GotCFG() const { return gotCFG_; }              // the settings file was read when made
    txFS* fs() const { return fs_.get(); }               // update thread only
    kqzFile* EXEFile() const { return exeFile_.get(); }  // update thread only

    // Asks for a check at the thread's next pass, which comes at once. An asked-for check also
    // tries a build that was refused before.
    void RequestUpdate();

    // One pass of the thread: a requested check, else a timed check when one is due. Answers
    // true after a requested check (the thread then goes on without waiting). With an empty
    // Server nothing is checked; a request is answered in LastResult.
    bool Pass();
    // One check; the thread passes false. True when an update was applied (and, with
    // AutoRestart, the new build started on trial). `force` downloads even when the running
    // build is not older.
    bool DoUpdate(bool force);
    // The steps of a check; each answers false (with error set) when it fails.
    bool GetEXE();
    bool GetUpdateFile();
    bool ApplyUpdateFile();
    // Restarts the program on the UI thread with RestartArguments, on trial (TrialFile); false
    // when that did not happen: the trial could not be recorded or the start failed. The running
    // build is then put back at the program's path, and the program keeps running.
    bool AppRestart();
    // The program's arguments (when cfg says CopyParams), then RestartParams and TempParam
    // split into items, empty items dropped. What an earlier restart added to the program's
    // arguments (RestartParams and what follows it) is not passed on again. A start sleep above
    // kq::services::kLongestStartSleep is capped at it (capStartSleep).
    std::vector<std::string> RestartArguments() const;
    // This start's restarts go without RestartParams: the new build refused them at the
    // restart that started this one (KQ3_PLAIN_RESTART).
    void setPlainRestart(bool value);
    // The restart into a new build that this thread started, until it is taken; the program
    // watches it on its way out.
    std::optional<kq::services::RestartTrial> pendingRestartTrial() const;
    // Makes a new file-service client for Server; Connected once it is ready.
    void init();
    // This process was started on trial by an update (the token of its trial, from the
    // environment); confirmRestartTrial ends the trial once the program has come up. When the
    // old build is gone, `lock` is the folder's update lock, held until then.
    void takeRestartTrial(std::string token, std::unique_ptr<kq::services::UpdateFolderLock> lock);
    // Ends this process's trial, if any: the program has come up. True when it did.
    bool confirmRestartTrial();
    // Removes the file at `path`; true when none is there afterwards.
    bool Del(const std::string& path);

    std::function<void(const std::string& aError)> onError;  // on the UI thread
    std::function<void()> onReady;                           // on the UI thread
    std::function<void(bool& CanUpdate)> onCanUpdate;        // on the UI thread
    std::function<void(bool& CanUpdate)> onNeedsUpdate;      // on the update thread

protected:
    void Execute() override;
    void Wake() override;

private:
    // The state the UI thread shares, one lock for all (kq::core::Synchronized).
    struct State {
        std::string server;
        std::string serverPath = kDefaultServerPath;
        std::string serverExe;
        bool connected = false;
        bool needsUpdate = false;
        std::string error;
        bool autoRestart = false;
        int checkInterval = 0;
        bool checkOnStartup = false;
        TDateTime lastCheck;
        bool updateRequested = false;
        bool cancelled = false;
        bool logEnable = true;
        int checkCount = 0;
        std::string lastResult;
        std::optional<kq::services::RestartTrial> restartTrial;
        bool retryRefused = false;  // the check under way was asked for
        bool startChecked = false;  // the start's check has run
        bool plainRestart = false;  // restarts go without RestartParams
    };

    // RestartArguments with `params` in place of RestartParams; `capped`, when given, gets the
    // items whose start sleep was capped, as they were.
    std::vector<std::string> restartArguments(const std::string& params,
                                              std::vector<std::string>* capped) const;
    bool stopping() const { return Terminated() || kill(); }
    TDateTime now() const;
    bool takeRequest();
    bool timedCheckDue();
    void waitForNextPass();
    // A log line of the checks, through the UI thread; dropped while LogEnable is off.
    void doLog(const std::string& line, bool isError = false);
    bool fail(const std::string& text);
    bool swapStep(kq::services::SwapStep step, const std::string& from, const std::string& to,
                  std::string& reason);
    // The new build may not be applied now: updated too recently, or refused before. Says why.
    // A refused build tried again as asked is said once a check: `retryNoted` tells whether it
    // was said already, and becomes true.
    bool heldBack(bool& retryNoted);
    // The running build is not the one at the program's path any more (another start updated
    // the folder): says so instead of "no update needed".
    void noteReplacedBuild();
    // The folder's update lock for this check; false (said why) when another start holds it.
    bool takeFolderLock();
    void refuse(const kqzFile& file);
    // The check's new build and the folder lock go; its work file with it.
    void dropWork();
    // Fills the work file from the server record; failures go to the record's Error (the
    // transfer) or to its counterpart's error (this machine).
    void download(kqzFile& file);
    void fsError(int code, const std::string& aMsg, QObject* object);
    void fsReady(QObject* sender);

    const kq::services::AppUpdateHost host_;
    std::unique_ptr<txAppUpdateCFG> cfg_;
    bool gotCFG_ = false;
    std::unique_ptr<txFS> fs_;
    std::unique_ptr<kqzFile> exeFile_;
    // Update thread only: the lock and the work file of the update under way, and whether the
    // last swap failed for a fault of the build itself.
    std::unique_ptr<kq::services::UpdateFolderLock> folderLock_;
    std::unique_ptr<kq::services::UpdateWorkFile> work_;
    bool buildAtFault_ = false;
    // The program file this process started from, to tell when another start has replaced it.
    std::optional<struct stat> startFile_;
    // This process's own trial (UI thread only).
    std::string trialToken_;
    std::unique_ptr<kq::services::UpdateFolderLock> trialLock_;

    kq::core::Synchronized<State> state_;
    std::mutex wakeMutex_;  // with wake_: the wait between passes
    std::condition_variable wake_;
};
