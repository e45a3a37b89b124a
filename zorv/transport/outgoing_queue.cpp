/*
 * Implements the bounded queue between logging callers and the protocol thread. Callers push
 * encoded messages, or hold them aside until release. append charges each message against the
 * shared byte bound, drops the oldest messages past either bound, and passes each gap's count to
 * the message behind it. The protocol thread takes batches under the same mutex and gives its sent
 * payload buffers back, and push hands these to callers as spares to encode into. Dropped or
 * replaced containers are moved out under the lock and freed after it is released.
 */
#include "zorv/transport/outgoing_queue.h"

#include <cstddef>
#include <utility>

namespace kq::logtransport {

// Subtracts the oldest message's cost and adds its own count plus the gap it carried to the next
// message. For example, dropping a message whose droppedBefore is 2 adds 3 to the new front, or to
// heir when the list is left empty, so no gap is lost.
void OutgoingQueue::dropFront(std::deque<QueuedMessage>& from, QueuedMessage& heir,
                              std::vector<QueuedMessage>& gone) {
    QueuedMessage oldest = std::move(from.front());
    from.pop_front();
    bytes_ -= cost(oldest);
    (from.empty() ? heir : from.front()).droppedBefore += 1 + oldest.droppedBefore;
    gone.push_back(std::move(oldest));
}

// Example with max_ 3 and three messages queued: the fourth makes four, so the oldest is dropped
// and the bounds are checked again. If the byte bound is exceeded while the new message is alone
// in to, the oldest message of the other list is dropped instead; if that list is empty too, the
// loop stops.
size_t OutgoingQueue::append(std::deque<QueuedMessage>& to, QueuedMessage message,
                             std::vector<QueuedMessage>& gone) {
    bytes_ += cost(message);
    to.push_back(std::move(message));
    // The list not appended to. It gives up its oldest messages only when the new message is alone
    // in to and the bytes are over the bound.
    std::deque<QueuedMessage>& other = &to == &queue_ ? held_ : queue_;
    size_t count = 0;
    for (;;) {
        std::deque<QueuedMessage>* from = nullptr;
        if (to.size() > max_)
            from = &to;
        else if (bytes_ > maxBytes_)
            from = to.size() > 1 ? &to : (other.empty() ? nullptr : &other);
        if (!from) break;  // the newest message alone is over the bound: it stays
        dropFront(*from, to.back(), gone);
        ++count;
    }
    return count;
}

std::string OutgoingQueue::push(QueuedMessage message) {
    std::vector<QueuedMessage> gone;  // freed outside the lock
    std::string spare;
    size_t dropped = 0;
    {
        std::lock_guard lock(mutex_);
        dropped = append(queue_, std::move(message), gone);
        // A spare is handed out only when nothing was dropped; otherwise a dropped payload serves
        // as the buffer below.
        if (!dropped && !spares_.empty()) {
            spare = std::move(spares_.back());
            spares_.pop_back();
        }
    }
    if (!dropped) return spare;
    dropped_.fetch_add(dropped, std::memory_order_relaxed);
    // A dropped message's payload is the next record's buffer when it is not too big.
    std::string& payload = gone.back().payload;
    // A buffer with more room than kMaxSpareBytes is not reused, and the caller gets an empty
    // string. The rest of gone is freed when push returns.
    if (payload.capacity() > kMaxSpareBytes) return {};
    payload.clear();
    return std::move(payload);
}

// Held messages go through the same bounds, and the number dropped adds to the total that
// dropped() reports.
void OutgoingQueue::hold(QueuedMessage message) {
    std::vector<QueuedMessage> gone;
    size_t dropped = 0;
    {
        std::lock_guard lock(mutex_);
        dropped = append(held_, std::move(message), gone);
    }
    dropped_.fetch_add(dropped, std::memory_order_relaxed);
}

// The adopted messages are charged first and then placed ahead of those already held, so the other
// transport's older records stay in front. For example, adopting A and B while C is held gives A,
// B, C.
void OutgoingQueue::adoptHeld(std::deque<QueuedMessage> messages) {
    if (messages.empty()) return;
    std::deque<QueuedMessage> old;  // emptied, freed outside the lock
    std::vector<QueuedMessage> gone;
    size_t dropped = 0;
    {
        std::lock_guard lock(mutex_);
        for (const auto& message : messages) bytes_ += cost(message);
        old.swap(held_);
        held_ = std::move(messages);
        for (auto& message : old) held_.push_back(std::move(message));
        // The oldest go first, as for any append; the newest held message always stays.
        while (held_.size() > 1 && (held_.size() > max_ || bytes_ > maxBytes_)) {
            dropFront(held_, held_.back(), gone);
            ++dropped;
        }
    }
    dropped_.fetch_add(dropped, std::memory_order_relaxed);
}

// held_ is swapped out first, so each append to queue_ sees an empty held list and drops only from
// the queue. Each message's cost is taken off and then charged again, so bytes_ is unchanged for
// the messages kept.
void OutgoingQueue::releaseHeld(const std::string& service) {
    std::deque<QueuedMessage> held;
    std::vector<QueuedMessage> gone;  // freed outside the lock
    size_t dropped = 0;
    {
        std::lock_guard lock(mutex_);
        held.swap(held_);
        for (auto& message : held) {
            if (message.service.empty()) message.service = service;
            bytes_ -= cost(message);  // charged again by append
            dropped += append(queue_, std::move(message), gone);
        }
    }
    dropped_.fetch_add(dropped, std::memory_order_relaxed);
}

bool OutgoingQueue::hasHeld() const {
    std::lock_guard lock(mutex_);
    return !held_.empty();
}

// Runs under the lock, from takeSome. Reserving kMaxSpares up front keeps spares_ from
// reallocating as it grows. Buffers past the count, or with too much room, stay in sent and are
// freed by takeSome's clear.
void OutgoingQueue::recycle(std::vector<std::string>& sent) {
    if (spares_.capacity() < kMaxSpares) spares_.reserve(kMaxSpares);
    for (auto& buffer : sent) {
        if (spares_.size() >= kMaxSpares) break;
        if (buffer.capacity() > kMaxSpareBytes) continue;
        buffer.clear();
        spares_.push_back(std::move(buffer));
    }
}

void OutgoingQueue::takeSome(std::deque<QueuedMessage>& into, std::vector<std::string>& sent,
                             size_t maxBytes) {
    {
        std::lock_guard lock(mutex_);
        recycle(sent);
        size_t taken = 0;
        // Each message counts its payload plus one. The loop takes at least one message and stops
        // once the total reaches maxBytes, so the last one taken may pass it. For example, with
        // maxBytes 100 and payloads of 60, two messages are taken (61, then 122).
        while (!queue_.empty() && (taken == 0 || taken < maxBytes)) {
            QueuedMessage& front = queue_.front();
            taken += front.payload.size() + 1;
            bytes_ -= cost(front);
            into.push_back(std::move(front));
            queue_.pop_front();
        }
    }
    sent.clear();  // what was not kept is freed here, outside the lock
}

void OutgoingQueue::takeAll(std::deque<QueuedMessage>& into, std::vector<std::string>& sent) {
    takeSome(into, sent, SIZE_MAX);
}

std::deque<QueuedMessage> OutgoingQueue::takeEverything() {
    std::lock_guard lock(mutex_);
    std::deque<QueuedMessage> all = std::move(queue_);
    // A moved-from deque is valid but its state is unspecified; clear makes it empty for later
    // pushes.
    queue_.clear();
    for (auto& message : held_) all.push_back(std::move(message));
    held_.clear();
    // Both lists are now empty, so nothing is charged. Each message keeps its droppedBefore count.
    bytes_ = 0;
    return all;
}

void OutgoingQueue::clear() {
    std::deque<QueuedMessage> old, oldHeld;
    std::vector<std::string> oldSpares;
    // The lock guard is declared last, so it is released before the swapped-out lists and spares
    // are destroyed, and their memory is freed outside the lock.
    std::lock_guard lock(mutex_);
    old.swap(queue_);
    oldHeld.swap(held_);
    oldSpares.swap(spares_);
    bytes_ = 0;
}

size_t OutgoingQueue::size() const {
    std::lock_guard lock(mutex_);
    // Counts queued messages only; held ones are not included.
    return queue_.size();
}

size_t OutgoingQueue::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

}  // namespace kq::logtransport
