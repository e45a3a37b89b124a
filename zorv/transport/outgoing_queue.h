#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace kq::logtransport {

// One encoded record waiting to go out: the service frame and the payload frame. The
// protocol thread adds the delimiter, the command byte and the check when it sends.
struct QueuedMessage {
    std::string service;
    std::string payload;
    // Messages dropped for the cap right before this one and not yet reported: the protocol
    // thread sends a warning saying how many in front of this message.
    uint64_t droppedBefore = 0;
};

// The client's queue between logging callers and the protocol thread. It has a cap: when full,
// the oldest message is dropped and counted, so an absent broker never grows memory unbounded.
// The count of every gap travels with the message after it (droppedBefore).
class OutgoingQueue {
public:
    explicit OutgoingQueue(size_t maxMessages) : max_(maxMessages ? maxMessages : 1) {}

    // Appends the message and hands back a payload buffer given back by the protocol thread
    // (empty when there is none), to encode the next record into: one lock for both.
    std::string push(QueuedMessage message);
    // Keeps a message aside, under the same cap, until releaseHeld; the protocol thread does not
    // see it before.
    void hold(QueuedMessage message);
    // Pushes the held messages, oldest first; an empty service becomes `service`.
    void releaseHeld(const std::string& service);
    // Moves every queued message to the back of `into`, oldest first; one thread takes at a
    // time (the protocol thread). The sent payloads in
    // `sent` are kept for the callers to encode into again, under the spare buffers' bounds,
    // and `sent` is left empty.
    void takeAll(std::deque<QueuedMessage>& into, std::vector<std::string>& sent);
    void takeAll(std::deque<QueuedMessage>& into) {
        std::vector<std::string> none;
        takeAll(into, none);
    }
    // Drops the oldest messages of `backlog` beyond the cap (the thread's own backlog).
    void trim(std::deque<QueuedMessage>& backlog);
    void clear();

    size_t size() const;
    size_t capacity() const { return max_; }

    // Bounds of the spare payload buffers: how many are kept (enough for the records a busy
    // caller queues while the thread sends one batch), and the largest room one may have (bigger
    // ones are freed), so the spares never hold more than 1 MiB.
    static constexpr size_t kMaxSpares = 1024;
    static constexpr size_t kMaxSpareBytes = 1024;
    uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    const size_t max_;
    mutable std::mutex mutex_;
    // Appends under the cap; true when the oldest went into `dropped`.
    bool appendCapped(std::deque<QueuedMessage>& to, QueuedMessage message, QueuedMessage& dropped);
    // The same for the queue itself.
    bool appendQueued(QueuedMessage message, QueuedMessage& dropped);

    // The queued messages are those from front_ on; the ones before it were dropped for the cap
    // and are compacted away now and then. The taker swaps the vector with taken_, an emptied
    // one that keeps its room, so callers queue into memory already there and the two threads
    // do not allocate what the other frees.
    std::vector<QueuedMessage> queue_;
    size_t front_ = 0;
    std::vector<QueuedMessage> taken_;  // the taker's alone, outside the lock
    // The most messages an emptied vector keeps room for (bigger ones are freed).
    static constexpr size_t kMaxKeptRoom = 4096;
    std::deque<QueuedMessage> held_;
    std::vector<std::string> spares_;  // sent payloads, emptied, with their room kept
    std::atomic<uint64_t> dropped_{0};
};

}  // namespace kq::logtransport
