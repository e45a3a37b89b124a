#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "platform/reflection/tdatetime.h"
#include "xlib/core/synchronized.h"
#include "xlib/services/update/txverinfo.h"
#include "xlib/settings/tao.h"

class txAppUpdate;

namespace kq::services {

// The part of the update thread that its settings reach: the state they show and the two values
// they pass on when written. The thread provides it, so the settings need not know its class.
class AppUpdateLink {
public:
    virtual txAppUpdate* updateThread() = 0;
    virtual TDateTime lastCheck() const = 0;
    virtual std::string LastResult() const = 0;
    virtual std::string error() const = 0;
    virtual void setLogEnable(bool value) = 0;
    virtual void setCheckInterval(int value) = 0;

protected:
    ~AppUpdateLink() = default;
};

}  // namespace kq::services

// The settings of the self-update, kept in CFG/(txAppUpdateCFG).json beside the executable, and
// the record of the last applied update. The update thread and the UI thread both use it, so
// every member goes through one lock, taken for one read or write.
//
// "Server" is the URI of the update file service (e.g. "https://files.example.net:90/api");
// empty, the program never checks for updates. The environment variable KQ3_UPDATE_SERVICE,
// when set, takes its place (see kq::services::updateServiceUri).
//
// CheckInterval and LogEnable also set the update thread's values when they are written (the
// file is read through the same setters); the constructor's defaults stay in this object only.
// LastCheck, LastResult and Error show the update thread's state; they are written to the file
// and ignored when it is read.
//
// What keeps an update from going round in circles: UpdateTime (when the last update was
// applied; no further one before a full check interval, at least a minute, has passed) and the
// server's time and size of the last build that was refused (RefusedTime, RefusedSize: it is not
// downloaded again until either changes). The restart on trial is not recorded here but in a
// file beside the program (kq::services::RestartTrial, restart_trial.h), since this file may be
// read-only; RestartTrial is kept for files that have it, and cleared by a roll-back.
class txAppUpdateCFG : public TAO {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(bool Auto READ Auto WRITE setAuto)
    Q_PROPERTY(bool WasUpdated READ WasUpdated WRITE setWasUpdated)
    Q_PROPERTY(txSavedVerInfo* LastVersion READ LastVersion)
    Q_PROPERTY(std::string RestartParams READ RestartParams WRITE setRestartParams)
    Q_PROPERTY(bool LogEnable READ LogEnable WRITE setLogEnable)
    Q_PROPERTY(int CheckInterval READ CheckInterval WRITE setCheckInterval)
    Q_PROPERTY(TDateTime LastCheck READ LastCheck)
    Q_PROPERTY(std::string LastResult READ LastResult)
    Q_PROPERTY(bool CopyParams READ CopyParams WRITE setCopyParams)
    Q_PROPERTY(std::string Error READ Error)
    Q_PROPERTY(std::string Server READ Server WRITE setServer)
    Q_PROPERTY(TDateTime UpdateTime READ UpdateTime WRITE setUpdateTime)
    Q_PROPERTY(TDateTime RefusedTime READ RefusedTime WRITE setRefusedTime)
    Q_PROPERTY(qint64 RefusedSize READ RefusedSize WRITE setRefusedSize)
    Q_PROPERTY(bool RestartTrial READ RestartTrial WRITE setRestartTrial)

public:
    static constexpr int kDefaultCheckInterval = 60000;  // milliseconds
    static constexpr const char* kDefaultRestartParams = "sleep --sleepms=1000 nosplash=1";

    txAppUpdateCFG();
    ~txAppUpdateCFG() override;

    bool Enabled() const;  // stored and shown; the update thread does not consult it
    void setEnabled(bool value);
    bool Auto() const;  // stored and shown; the update thread does not consult it
    void setAuto(bool value);
    bool WasUpdated() const;
    void setWasUpdated(bool value);
    // The build that ran when the last update was applied; owned by this object.
    txSavedVerInfo* LastVersion() const { return lastVersion_.get(); }
    std::string RestartParams() const;
    void setRestartParams(const std::string& value);
    bool LogEnable() const;
    void setLogEnable(bool value);
    int CheckInterval() const;
    void setCheckInterval(int value);
    bool CopyParams() const;  // the restart passes the program's own arguments on
    void setCopyParams(bool value);
    // The service URI with its user and password shown as "***", except to this object's own
    // Save (the file keeps it whole).
    std::string Server() const;
    // The masked text of the URI in place leaves it as it is.
    void setServer(const std::string& value);
    // The service URI as written, credentials and all.
    std::string serviceUri() const;
    // TAO::Save with "Server" whole in the file. Call it through this class.
    bool Save();
    TDateTime UpdateTime() const;  // 0 before the first applied update
    void setUpdateTime(TDateTime value);
    TDateTime RefusedTime() const;  // 0 when nothing was refused
    void setRefusedTime(TDateTime value);
    qint64 RefusedSize() const;
    void setRefusedSize(qint64 value);
    // No longer set: the trial lives in a file beside the program. Loaded and saved as found.
    bool RestartTrial() const;
    void setRestartTrial(bool value);

    // The update thread's state; fixed texts (and 0) without one.
    TDateTime LastCheck() const;
    std::string LastResult() const;
    std::string Error() const;

    // An extra restart argument for the next restart only; not stored.
    std::string TempParam() const;
    void setTempParam(const std::string& value);

    // The version of the running build. The update thread makes it when it starts for the
    // program's path; without one it is made on first use for this process's executable.
    txVerInfo& ThisVersion();
    void setThisVersion(std::unique_ptr<txVerInfo> version);

    // The update thread this object belongs to; set by the thread's constructor.
    txAppUpdate* AU() const;
    void setAU(kq::services::AppUpdateLink* thread);

    // WasUpdated := true, UpdateTime := `when`, LastVersion := a snapshot of ThisVersion, then
    // Save. Answers Save's.
    bool SetUpdated(TDateTime when = TDateTime::now());
    // The update is undone: WasUpdated and RestartTrial cleared, and UpdateTime too unless
    // `keepUpdateTime` (the next attempt then waits its gap all the same), then Save. Answers
    // Save's.
    bool UndoUpdate(bool keepUpdateTime = false);
    // Remembers the server build of this time and size as refused, then Save.
    bool SetRefused(TDateTime serverTime, qint64 size);
    // The server build of this time and size is the one refused last.
    bool WasRefused(TDateTime serverTime, qint64 size) const;
    // The snapshot and the save without touching WasUpdated.
    bool SaveLast();
    // The settings file's "CheckInterval" as written there when it is not a whole number of
    // milliseconds that fits (3.7, 99999999999, null, a text); empty when it is one, or absent.
    std::string oddCheckInterval();

private:
    // Every member but LastVersion (a fixed object), under one lock (kq::core::Synchronized).
    struct Fields {
        bool enabled = true;
        bool autoUpdate = true;
        bool wasUpdated = false;
        std::string restartParams = kDefaultRestartParams;
        bool logEnable = true;
        int checkInterval = kDefaultCheckInterval;
        bool copyParams = true;
        std::string server;
        std::thread::id savingThread;  // Save runs there: Server is read whole
        TDateTime updateTime;
        TDateTime refusedTime;
        qint64 refusedSize = 0;
        bool restartTrial = false;
        std::string tempParam;
        std::unique_ptr<txVerInfo> thisVersion;
        kq::services::AppUpdateLink* au = nullptr;
    };
    kq::services::AppUpdateLink* link() const { return fields_.read(&Fields::au); }

    const std::unique_ptr<txSavedVerInfo> lastVersion_;
    kq::core::Synchronized<Fields> fields_;
};
