/*
 * Keeps a mutex-guarded list of handlers with no duplicates and no unassigned entries, and calls
 * them in order. Notify works on the copy that Subs returns, so no lock is held while handlers run
 * and a handler may add or remove handlers. A handler that throws is logged and the rest still
 * run.
 */
#include "xlib/core/txnotify.h"

#include <algorithm>
#include <exception>

#include "zorv/client/tlogtest.h"

void txNotify::Add(const txNotifyEvent& aProc) {
    if (!aProc) return;
    std::lock_guard lock(mutex_);
    // Equality is txNotifyEvent's operator==, which compares object, invoker and code, so adding
    // the same method on the same object twice leaves one entry.
    if (std::find(subs_.begin(), subs_.end(), aProc) == subs_.end()) subs_.push_back(aProc);
}

void txNotify::Remove(const txNotifyEvent& aProc) {
    if (!aProc) return;
    std::lock_guard lock(mutex_);
    const auto it = std::find(subs_.begin(), subs_.end(), aProc);
    if (it != subs_.end()) subs_.erase(it);
}

void txNotify::reset() {
    std::lock_guard lock(mutex_);
    subs_.clear();
}

std::vector<txNotifyEvent> txNotify::Subs() const {
    std::lock_guard lock(mutex_);
    return subs_;
}

void txNotify::Notify(QObject* aOwner) {
    // An explicit sender wins over Owner; with both null, handlers receive null.
    QObject* const sender = aOwner ? aOwner : Owner;
    for (const txNotifyEvent& handler : Subs()) {
        try {
            handler(sender);
        } catch (const std::exception& e) {
            zorvCFG("txNotify").error("txnotify.notify", e.what());
        } catch (...) {
            zorvCFG("txNotify").error("txnotify.notify", "unknown exception");
        }
    }
}
