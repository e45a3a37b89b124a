#include "zorv/client/notify_list.h"

#include <algorithm>
#include <exception>

#include "zorv/client/tlogtest.h"

namespace kq::log {

void NotifyList::Add(const void* key, NotifyEvent handler) {
    if (!handler) return;
    std::lock_guard lock(mutex_);
    const bool listed = std::any_of(entries_.begin(), entries_.end(),
                                    [key](const Entry& e) { return e.key == key; });
    if (!listed) entries_.push_back({key, std::move(handler)});
}

void NotifyList::Remove(const void* key) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [key](const Entry& e) { return e.key == key; });
}

void NotifyList::reset() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::size_t NotifyList::count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void NotifyList::Notify(QObject* sender) const {
    std::vector<Entry> snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot = entries_;
    }
    QObject* const from = sender ? sender : Owner;
    for (const Entry& entry : snapshot) {
        try {
            entry.handler(from);
        } catch (const std::exception& e) {
            zorvCFG("txNotify").error("txnotify.notify", e.what());
        } catch (...) {
            zorvCFG("txNotify").error("txnotify.notify", "unknown exception");
        }
    }
}

}  // namespace kq::log
