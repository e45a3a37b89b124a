#pragma once

#include <vector>

#include "xlib/core/txnotify_event.h"
#include "zorv/client/notify_list.h"

class QObject;

// A list of notify handlers with an owner: the logging client's list keyed by the handler
// itself, so an equal handler is refused and removed by value. Notify calls every handler in
// order; a failing handler is logged and the others still run. Safe to use from several threads:
// Notify calls a snapshot of the list outside the lock, so a handler may add or remove handlers;
// a handler removed while another thread notifies may still receive that one call.
class txNotify : private kq::log::BasicNotifyList<txNotifyEvent, txNotifyEvent> {
public:
    explicit txNotify(QObject* aowner = nullptr) : BasicNotifyList(aowner) {}

    // Appends the handler unless an equal one is listed; an unassigned handler is ignored.
    void Add(const txNotifyEvent& aProc) { BasicNotifyList::Add(aProc, aProc); }
    // Removes the equal handler when listed; an unassigned one is never listed.
    void Remove(const txNotifyEvent& aProc) { BasicNotifyList::Remove(aProc); }
    using BasicNotifyList::reset;
    // Calls every handler with aOwner as Sender, or with Owner when aOwner is empty.
    void Notify(QObject* aOwner = nullptr) { BasicNotifyList::Notify(aOwner); }

    std::vector<txNotifyEvent> Subs() const { return handlers(); }

    using BasicNotifyList::Owner;
};
