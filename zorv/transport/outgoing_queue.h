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

// The client's queue between logging callers and the protocol thread. It is bounded in
// messages and in bytes: past either bound the oldest message is dropped and counted, so an
// absent broker never grows memory beyond the byte bound whatever the records' size. The count
// of every gap travels with the message after it (droppedBefore).
class OutgoingQueue {
public:
    // What a message is charged against the byte bound besides its service and payload: its
    // slot and the heap's bookkeeping of its buffer.
    static constexpr size_t kMessageOverhead = 128;
    static constexpr size_t kDefaultMaxBytes = 32 * 1024 * 1024;

    explicit OutgoingQueue(size_t maxMessages, size_t maxBytes = kDefaultMaxBytes)
        : max_(maxMessages ? maxMessages : 1), maxBytes_(maxBytes) {}

    static size_t cost(const QueuedMessage& message) {
        return message.service.size() + message.payload.size() + kMessageOverhead;
    }

    // Appends the message and hands back a payload buffer given back by the protocol thread
    // (empty when there is none), to encode the next record into: one lock for both.
    std::string push(QueuedMessage message);
    // Keeps a message aside until releaseHeld; the protocol thread does not see it before. Held
    // and queued messages share the byte bound; each list has the message bound.
    void hold(QueuedMessage message);
    // Holds messages another transport had not sent, in front of those held so far.
    void adoptHeld(std::deque<QueuedMessage> messages);
    // Pushes the held messages, oldest first; an empty service becomes `service`.
    void releaseHeld(const std::string& service);
    bool hasHeld() const;
    // Moves queued messages from the front to the back of `into`, oldest first, until they
    // hold `maxBytes` of payload (at least one message); one thread takes at a time (the
    // protocol thread). The sent payloads in `sent` are kept for the callers to encode into
    // again, under the spare buffers' bounds, and `sent` is left empty.
    void takeSome(std::deque<QueuedMessage>& into, std::vector<std::string>& sent, size_t maxBytes);
    // Every queued message.
    void takeAll(std::deque<QueuedMessage>& into, std::vector<std::string>& sent);
    void takeAll(std::deque<QueuedMessage>& into) {
        std::vector<std::string> none;
        takeAll(into, none);
    }
    // Every message, queued ones first, then the held ones; the queue is empty afterwards.
    std::deque<QueuedMessage> takeEverything();
    void clear();

    size_t size() const;
    size_t bytes() const;  // queued and held, as charged against the byte bound
    size_t capacity() const { return max_; }
    size_t maxBytes() const { return maxBytes_; }

    // Bounds of the spare payload buffers: how many are kept (enough for the records a busy
    // caller queues while the thread sends one batch), and the largest room one may have (bigger
    // ones are freed), so the spares never hold more than 1 MiB.
    static constexpr size_t kMaxSpares = 1024;
    static constexpr size_t kMaxSpareBytes = 1024;
    uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    // Appends to `to` (queue_ or held_) and drops the oldest messages beyond the bounds, from
    // `to` while it holds more than the new message, else from the other list. The dropped
    // messages go into `gone`, to be freed outside the lock; answers how many.
    size_t append(std::deque<QueuedMessage>& to, QueuedMessage message,
                  std::vector<QueuedMessage>& gone);
    // Moves the oldest message of `from` into `gone`; the count of it and of the gap before it
    // goes to the message after it, or to `heir` when `from` is left empty.
    void dropFront(std::deque<QueuedMessage>& from, QueuedMessage& heir,
                   std::vector<QueuedMessage>& gone);
    void recycle(std::vector<std::string>& sent);

    const size_t max_;
    const size_t maxBytes_;
    mutable std::mutex mutex_;
    std::deque<QueuedMessage> queue_;
    std::deque<QueuedMessage> held_;
    size_t bytes_ = 0;                 // cost of queue_ and held_
    std::vector<std::string> spares_;  // sent payloads, emptied, with their room kept
    std::atomic<uint64_t> dropped_{0};
};

}  // namespace kq::logtransport
