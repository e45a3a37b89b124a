/*
 * Fills the two in-process viewer requests and routes them to subscribers. TxLiveWatchesMessage
 * turns text, numbers and bools into watch strings and caps how many it keeps;
 * TxGetInstancesMessage caps its entries and the captions per entry. Two lazily built
 * Subscriptions registries, one per request kind, map a subscriber key to a handler. publish hands
 * a request to a snapshot of those handlers in turn, and collectLiveWatches wraps that to build a
 * fresh reply, flagging any overflow.
 */
#include "zorv/client/log_messages.h"

#include <QMetaObject>
#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>
#include <string>

#include "platform/text/no_destructor.h"
#include "zorv/client/zorvlog.h"

void TxLiveWatchesMessage::Add(std::string_view name, std::string_view value, TxWatchAlign align) {
    // Past the cap only the count grows, so collectLiveWatches can report how many were lost.
    if (watches_.size() >= kMaxWatches) {
        ++dropped_;
        return;
    }
    watches_.push_back({std::string(name), std::string(value), align});
}

void TxLiveWatchesMessage::Add(std::string_view name, std::int64_t value, TxWatchAlign align) {
    // 24 bytes hold the longest int64, 20 characters with the sign, so the conversion always fits.
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    Add(name, std::string_view(buf, static_cast<std::size_t>(end - buf)), align);
}

void TxLiveWatchesMessage::Add(std::string_view name, bool value, TxWatchAlign align) {
    Add(name, std::string_view(value ? "True" : "False"), align);
}

void TxLiveWatchesMessage::Add(std::string_view name, double value, int decimals,
                               TxWatchAlign align) {
    // Out-of-range decimals are pulled in: -3 becomes 0 and 20 becomes 17. Example: 3.14159 with 2
    // decimals gives "3.14".
    decimals = std::clamp(decimals, 0, 17);
    char buf[400];  // the widest double in fixed notation with 17 decimals fits
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    // On failure the watch is still added, with an empty value, so it keeps its place in the list.
    if (r.ec != std::errc()) {
        Add(name, std::string_view(), align);
        return;
    }
    Add(name, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), align);
}

bool TxGetInstancesMessage::asks(std::uint64_t handle) const {
    return Classes.empty() || std::find(Classes.begin(), Classes.end(), handle) != Classes.end();
}

bool TxGetInstancesMessage::Add(const std::string& className, std::uint64_t handle,
                                std::int32_t instanceCount,
                                const std::vector<std::string>& captions) {
    if (Usage.Entries.size() >= kMaxEntries) return false;
    TEntry entry;
    entry.ClassName = className;
    entry.ClassHandle = handle;
    entry.InstanceCount = instanceCount;
    // A negative setting yields a limit of 0, so the entry lists no captions. InstanceCount is
    // stored as given, not as the number of captions kept.
    const auto limit = static_cast<std::size_t>(std::max(0, zorvLog::FMaxInstancesPerClass()));
    for (std::size_t i = 0; i < captions.size() && i < limit; ++i)
        entry.Instances.push_back({captions[i]});
    Usage.Entries.push_back(std::move(entry));
    return true;
}

std::uint64_t kq::log::classHandle(const QMetaObject& cls) {
    // The meta-object's address as an integer, so two handles are equal only for the same
    // meta-object.
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&cls));
}

namespace kq::log {
namespace {

template <class Handler>
struct Subscriptions {
    std::mutex mutex;
    std::vector<std::pair<const void*, Handler>> list;

    void subscribe(const void* key, Handler handler) {
        std::lock_guard lock(mutex);
        // An existing key has its handler swapped in place, so it keeps its original position.
        for (auto& [k, h] : list)
            if (k == key) {
                h = std::move(handler);
                return;
            }
        list.emplace_back(key, std::move(handler));
    }
    void unsubscribe(const void* key) {
        std::lock_guard lock(mutex);
        std::erase_if(list, [key](const auto& entry) { return entry.first == key; });
    }
    template <class Message>
    void publish(Message& message) {
        // Handlers run on a copy taken under the lock and with the lock released, so a handler may
        // subscribe or unsubscribe without deadlock; such changes take effect from the next
        // publish.
        std::vector<std::pair<const void*, Handler>> snapshot;
        {
            std::lock_guard lock(mutex);
            snapshot = list;
        }
        for (const auto& entry : snapshot) {
            try {
                // Empty functions are skipped rather than called.
                if (entry.second) entry.second(message);
            } catch (...) {
                // One subscriber's failure leaves the others' answers.
            }
        }
    }
};

// Made on first use and never freed: a request late at exit still finds them.
Subscriptions<LiveWatchesHandler>& liveWatches() {
    static kq::NoDestructor<Subscriptions<LiveWatchesHandler>> s;
    return *s;
}
Subscriptions<GetInstancesHandler>& getInstances() {
    static kq::NoDestructor<Subscriptions<GetInstancesHandler>> s;
    return *s;
}

}  // namespace

void subscribeLiveWatches(const void* subscriber, LiveWatchesHandler handler) {
    liveWatches().subscribe(subscriber, std::move(handler));
}
void unsubscribeLiveWatches(const void* subscriber) {
    liveWatches().unsubscribe(subscriber);
}
void subscribeGetInstances(const void* subscriber, GetInstancesHandler handler) {
    getInstances().subscribe(subscriber, std::move(handler));
}
void unsubscribeGetInstances(const void* subscriber) {
    getInstances().unsubscribe(subscriber);
}
void publish(TxLiveWatchesMessage& message) {
    liveWatches().publish(message);
}
void publish(TxGetInstancesMessage& message) {
    getInstances().publish(message);
}

std::vector<TxLiveWatch> collectLiveWatches() {
    // A fresh message per call, so the count and the cap start from zero each time.
    TxLiveWatchesMessage message;
    publish(message);
    std::vector<TxLiveWatch> watches = message.GetWatches();
    // A cut reply says so in a last line of its own, so the viewer does not take it as whole.
    if (message.dropped() > 0)
        watches.push_back({kCutWatchesName,
                           std::to_string(message.dropped()) +
                               " more watches left out: a reply holds " +
                               std::to_string(TxLiveWatchesMessage::kMaxWatches),
                           TxWatchAlign::Left});
    // Example: 10003 Adds keep 10000 and drop 3, so 10001 watches return, the last reading "3 more
    // watches left out: a reply holds 10000".
    return watches;
}

void collectInstances(TxGetInstancesMessage& message) {
    // Unlike collectLiveWatches, the caller owns the message, which carries the classes asked
    // about and receives the entries.
    publish(message);
}

}  // namespace kq::log
