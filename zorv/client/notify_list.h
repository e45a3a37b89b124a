#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class QObject;

namespace kq::log {

// A notify handler: called with the object that announces something.
using NotifyEvent = std::function<void(QObject* sender)>;

// A list of notify handlers, each added under a key (usually the subscribing object), with an
// owner that is the sender when Notify names none. A second Add under a listed key is ignored;
// Remove takes the key's handler out. Notify calls a snapshot of the list in order, outside the
// lock, so a handler may add or remove handlers; a failing handler is logged by the class logger
// "txNotify" as error("txnotify.notify", message) and the others still run.
class NotifyList {
public:
    explicit NotifyList(QObject* owner = nullptr) : Owner(owner) {}
    NotifyList(const NotifyList&) = delete;
    NotifyList& operator=(const NotifyList&) = delete;

    // Appends the handler unless `key` is listed; an unassigned handler is ignored.
    void Add(const void* key, NotifyEvent handler);
    void Remove(const void* key);
    void reset();
    // Calls every handler with `sender`, or with Owner when it is null.
    void Notify(QObject* sender = nullptr) const;
    std::size_t count() const;

    QObject* const Owner;  // not owned

private:
    struct Entry {
        const void* key;
        NotifyEvent handler;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace kq::log
