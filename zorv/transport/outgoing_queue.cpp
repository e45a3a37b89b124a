#include "zorv/transport/outgoing_queue.h"

namespace kq::logtransport {

bool OutgoingQueue::appendCapped(std::deque<QueuedMessage>& to, QueuedMessage message,
                                 QueuedMessage& dropped) {
    bool full = false;
    if (to.size() >= max_) {
        dropped = std::move(to.front());
        to.pop_front();
        full = true;
        const uint64_t gap = 1 + dropped.droppedBefore;
        (to.empty() ? message : to.front()).droppedBefore += gap;
    }
    to.push_back(std::move(message));
    return full;
}

std::string OutgoingQueue::push(QueuedMessage message) {
    QueuedMessage oldest;  // freed outside the lock
    std::string spare;
    bool full = false;
    {
        std::lock_guard lock(mutex_);
        full = appendCapped(queue_, std::move(message), oldest);
        if (!full && !spares_.empty()) {
            spare = std::move(spares_.back());
            spares_.pop_back();
        }
    }
    if (!full) return spare;
    dropped_.fetch_add(1, std::memory_order_relaxed);
    // The dropped message's payload is the next record's buffer when it is not too big.
    if (oldest.payload.capacity() > kMaxSpareBytes) return {};
    oldest.payload.clear();
    return std::move(oldest.payload);
}

void OutgoingQueue::hold(QueuedMessage message) {
    QueuedMessage oldest;
    bool full = false;
    {
        std::lock_guard lock(mutex_);
        full = appendCapped(held_, std::move(message), oldest);
    }
    if (full) dropped_.fetch_add(1, std::memory_order_relaxed);
}

void OutgoingQueue::releaseHeld(const std::string& service) {
    std::deque<QueuedMessage> gone;  // freed outside the lock
    {
        std::lock_guard lock(mutex_);
        for (auto& message : held_) {
            if (message.service.empty()) message.service = service;
            QueuedMessage oldest;
            if (appendCapped(queue_, std::move(message), oldest)) {
                gone.push_back(std::move(oldest));
                dropped_.fetch_add(1, std::memory_order_relaxed);
            }
        }
        held_.clear();
    }
}

void OutgoingQueue::takeAll(std::deque<QueuedMessage>& into, std::vector<std::string>& sent) {
    std::deque<QueuedMessage> taken;
    {
        std::lock_guard lock(mutex_);
        taken.swap(queue_);
        if (spares_.capacity() < kMaxSpares) spares_.reserve(kMaxSpares);
        for (auto& buffer : sent) {
            if (spares_.size() >= kMaxSpares) break;
            if (buffer.capacity() > kMaxSpareBytes) continue;
            buffer.clear();
            spares_.push_back(std::move(buffer));
        }
    }
    sent.clear();  // what was not kept is freed here, outside the lock
    if (into.empty()) {
        into.swap(taken);
        return;
    }
    for (auto& message : taken) into.push_back(std::move(message));
}

void OutgoingQueue::trim(std::deque<QueuedMessage>& backlog) {
    if (backlog.size() <= max_) return;
    const size_t excess = backlog.size() - max_;
    uint64_t gap = 0;
    for (size_t i = 0; i < excess; ++i) gap += 1 + backlog[i].droppedBefore;
    backlog.erase(backlog.begin(), backlog.begin() + static_cast<std::ptrdiff_t>(excess));
    backlog.front().droppedBefore += gap;
    dropped_.fetch_add(excess, std::memory_order_relaxed);
}

void OutgoingQueue::clear() {
    std::deque<QueuedMessage> old, oldHeld;
    std::vector<std::string> oldSpares;
    std::lock_guard lock(mutex_);
    old.swap(queue_);
    oldHeld.swap(held_);
    oldSpares.swap(spares_);
}

size_t OutgoingQueue::size() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace kq::logtransport
