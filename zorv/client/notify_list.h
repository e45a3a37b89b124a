#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class QObject;

namespace kq::log {

// A notify handler: called with the object that announces something.
using NotifyEvent = std::function<void(QObject* sender)>;

// Logs a notify handler that failed, by the class logger "txNotify" as
// error("txnotify.notify", what).
void reportFailedNotify(const char* what);

// A list of notify handlers, each added under a key, with an owner that is the sender when
// Notify names none. A second Add under a listed key is ignored; Remove takes the key's handler
// out. Notify calls a snapshot of the list in order, outside the lock, so a handler may add or
// remove handlers (one removed while another thread notifies may still get that one call); a
// failing handler is reported (reportFailedNotify) and the others still run. `Key` needs ==;
// `Handler` is callable with the sender and tests true when assigned.
template <class Key, class Handler>
class BasicNotifyList {
public:
    explicit BasicNotifyList(QObject* owner = nullptr) : Owner(owner) {}
    BasicNotifyList(const BasicNotifyList&) = delete;
    BasicNotifyList& operator=(const BasicNotifyList&) = delete;

    // Appends the handler unless `key` is listed; an unassigned handler is ignored.
    void Add(Key key, Handler handler) {
        if (!handler) return;
        std::lock_guard lock(mutex_);
        const bool listed = std::any_of(entries_.begin(), entries_.end(),
                                        [&key](const Entry& e) { return e.key == key; });
        if (!listed) entries_.push_back({std::move(key), std::move(handler)});
    }
    void Remove(const Key& key) {
        std::lock_guard lock(mutex_);
        const auto at = std::find_if(entries_.begin(), entries_.end(),
                                     [&key](const Entry& e) { return e.key == key; });
        if (at != entries_.end()) entries_.erase(at);
    }
    void reset() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }
    // Calls every handler with `sender`, or with Owner when it is null.
    void Notify(QObject* sender = nullptr) const {
        QObject* const from = sender ? sender : Owner;
        for (const Handler& handler : handlers()) {
            try {
                handler(from);
            } catch (const std::exception& e) {
                reportFailedNotify(e.what());
            } catch (...) {
                reportFailedNotify("unknown exception");
            }
        }
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }
    // The handlers in the order they are called.
    std::vector<Handler> handlers() const {
        std::lock_guard lock(mutex_);
        std::vector<Handler> out;
        out.reserve(entries_.size());
        for (const Entry& e : entries_) out.push_back(e.handler);
        return out;
    }

    QObject* const Owner;  // not owned

private:
    struct Entry {
        Key key;
        Handler handler;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

// Handlers keyed by their subscriber (usually the subscribing object).
using NotifyList = BasicNotifyList<const void*, NotifyEvent>;

}  // namespace kq::log
