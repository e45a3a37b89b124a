#pragma once

#include <QObject>
#include <functional>
#include <string>

class txDataStatus;

// A status handler: receives the status object that changed.
using tXDStatusEvent = std::function<void(txDataStatus* aStatus)>;

// The state of a data-service connection, as the last response left it. Every setter signals a
// change: first InternalStatus (the owning connection's hook), then onChange, each only when
// assigned. Belongs to the thread that made its connection; no locks.
class txDataStatus : public QObject {
    Q_OBJECT
    Q_PROPERTY(txDataState State READ State WRITE SetState)
    Q_PROPERTY(std::string StateString READ StateString)
    Q_PROPERTY(std::string Status READ Status WRITE SetStatus)
    Q_PROPERTY(std::string ServiceStatus READ ServiceStatus WRITE SetServiceStatus)

public:
    enum txDataState { xdsIdle, xdsConnecting, xdsLive, xdsError };
    Q_ENUM(txDataState)

    txDataStatus();

    txDataState State() const { return state_; }
    void SetState(txDataState value);
    // "Idle", "Connecting", "Connected" or "Error".
    std::string StateString() const;
    static std::string StateString(txDataState state);
    const std::string& Status() const { return status_; }
    void SetStatus(const std::string& value);
    const std::string& ServiceStatus() const { return serviceStatus_; }
    void SetServiceStatus(const std::string& value);

    tXDStatusEvent onChange;
    tXDStatusEvent InternalStatus;  // the owner's hook

private:
    void doChanged();

    txDataState state_ = xdsIdle;
    std::string status_;
    std::string serviceStatus_;
};

using txDataState = txDataStatus::txDataState;
