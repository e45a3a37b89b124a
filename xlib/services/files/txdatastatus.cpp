/*
 * Holds a connection's state, status text and service status. Each setter stores its value and
 * calls doChanged, which runs InternalStatus and then onChange. Setters do not compare, so storing
 * the same value notifies again.
 */
#include "xlib/services/files/txdatastatus.h"

txDataStatus::txDataStatus() = default;

void txDataStatus::SetState(txDataState value) {
    state_ = value;
    doChanged();
}

void txDataStatus::SetStatus(const std::string& value) {
    status_ = value;
    doChanged();
}

void txDataStatus::SetServiceStatus(const std::string& value) {
    serviceStatus_ = value;
    doChanged();
}

std::string txDataStatus::StateString() const {
    return StateString(state_);
}

std::string txDataStatus::StateString(txDataState state) {
    switch (state) {
        case xdsIdle:
            return "Idle";
        case xdsConnecting:
            return "Connecting";
        case xdsLive:
            return "Connected";
        case xdsError:
            return "Error";
    }
    // An enum value outside the four named ones, for example one made by a cast, reads as "Error".
    return "Error";
}

void txDataStatus::doChanged() {
    // The owner's hook runs first, so it has recorded the status before the user's handler sees
    // it.
    if (InternalStatus) InternalStatus(this);
    if (onChange) onChange(this);
}
