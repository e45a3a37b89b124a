#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zorv/wire/tx_live_watches.h"
#include "zorv/wire/tx_memory_usage.h"

struct QMetaObject;

// The log viewer's live-watch request as it travels inside the process: every subscriber adds
// its watches. It holds at most kMaxWatches; further Adds are counted in dropped() and lost.
class TxLiveWatchesMessage {
public:
    static constexpr std::size_t kMaxWatches = 10000;

    void Add(std::string_view name, std::string_view value,
             TxWatchAlign align = TxWatchAlign::Left);
    void Add(std::string_view name, const char* value, TxWatchAlign align = TxWatchAlign::Left) {
        Add(name, std::string_view(value ? value : ""), align);
    }
    void Add(std::string_view name, const std::string& value,
             TxWatchAlign align = TxWatchAlign::Left) {
        Add(name, std::string_view(value), align);
    }
    // Decimal.
    void Add(std::string_view name, std::int64_t value, TxWatchAlign align = TxWatchAlign::Left);
    void Add(std::string_view name, int value, TxWatchAlign align = TxWatchAlign::Left) {
        Add(name, static_cast<std::int64_t>(value), align);
    }
    // "True" or "False".
    void Add(std::string_view name, bool value, TxWatchAlign align = TxWatchAlign::Left);
    // Fixed notation with `decimals` digits after a '.' (0 to 17; outside, the nearest).
    void Add(std::string_view name, double value, int decimals,
             TxWatchAlign align = TxWatchAlign::Left);

    std::vector<TxLiveWatch> GetWatches() const { return watches_; }
    std::size_t dropped() const { return dropped_; }

private:
    std::vector<TxLiveWatch> watches_;
    std::size_t dropped_ = 0;
};

// The log viewer's memory-usage request inside the process: the classes it asks about and the
// reply record, whose entries the subscribers add.
class TxGetInstancesMessage {
public:
    static constexpr std::size_t kMaxEntries = 10000;

    explicit TxGetInstancesMessage(std::vector<std::uint64_t> classes = {})
        : Classes(std::move(classes)) {}

    // Whether the viewer asked about `handle`; an empty request asks about every class.
    bool asks(std::uint64_t handle) const;
    // Adds an entry of `instanceCount` instances, listing at most zorvLog::FMaxInstancesPerClass()
    // of the captions. False (nothing added) once kMaxEntries entries are held.
    bool Add(const std::string& className, std::uint64_t handle, std::int32_t instanceCount,
             const std::vector<std::string>& captions);

    const std::vector<std::uint64_t> Classes;  // the class handles asked about
    TxLogMemoryUsageProtocol Usage;            // the reply, filled by the subscribers
};

namespace kq::log {

// A class's handle as the log viewer knows it: the address of its meta-object.
std::uint64_t classHandle(const QMetaObject& cls);

// The in-process message manager of the two requests. Subscriptions are keyed by the subscriber
// (any address); subscribing again under the same key replaces its handler. Publishing calls a
// snapshot of the handlers in subscription order, on the calling thread; a handler that throws
// is skipped. A handler must answer from what it has at hand: it runs on the transport's thread.
using LiveWatchesHandler = std::function<void(TxLiveWatchesMessage&)>;
using GetInstancesHandler = std::function<void(TxGetInstancesMessage&)>;

void subscribeLiveWatches(const void* subscriber, LiveWatchesHandler handler);
void unsubscribeLiveWatches(const void* subscriber);
void subscribeGetInstances(const void* subscriber, GetInstancesHandler handler);
void unsubscribeGetInstances(const void* subscriber);
void publish(TxLiveWatchesMessage& message);
void publish(TxGetInstancesMessage& message);

// The environment's live-watch and instance sources built on the subscriptions: a new request
// handed to every subscriber. When the subscribers added more than kMaxWatches, the reply ends
// with one more watch named kCutWatchesName whose value says how many were left out.
inline constexpr char kCutWatchesName[] = "Watches left out";
std::vector<TxLiveWatch> collectLiveWatches();
void collectInstances(TxGetInstancesMessage& message);

}  // namespace kq::log
