#pragma once

#include <mutex>
#include <vector>

#include "xlib/core/txnotify_event.h"

class QObject;

// A list of notify handlers with an owner. Notify calls every handler in order; a failing handler
// is logged and the others still run. Safe to use from several threads: Notify calls a snapshot
// of the list outside the lock, so a handler may add or remove handlers; a handler removed while
// another thread notifies may still receive that one call.
class txNotify {
public:
    explicit txNotify(QObject* aowner = nullptr) : Owner(aowner) {}

    // Appends the handler unless an equal one is listed; an unassigned handler is ignored.
    void Add(const txNotifyEvent& aProc);
    // Removes the equal handler when listed; an unassigned handler is ignored.
    void Remove(const txNotifyEvent& aProc);
    void reset();
    // Calls every handler with aOwner as Sender, or with Owner when aOwner is empty.
    void Notify(QObject* aOwner = nullptr);

    std::vector<txNotifyEvent> Subs() const;

    QObject* const Owner;  // not owned

private:
    mutable std::mutex mutex_;
    std::vector<txNotifyEvent> subs_;
};
