#include "zorv/transport/outgoing_queue.h"

#include <cstddef>
#include <utility>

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

bool OutgoingQueue::appendQueued(QueuedMessage message, QueuedMessage& dropped) {
    bool full = false;
    if (queue_.size() - front_ >= max_) {
        dropped = std::move(queue_[front_]);
        ++front_;
        full = true;
        const uint64_t gap = 1 + dropped.droppedBefore;
        (front_ == queue_.size() ? message : queue_[front_]).droppedBefore += gap;
        // Dropped slots are removed once they are as many as half the cap: a few moves per drop.
        if (front_ * 2 >= max_) {
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(front_));
            front_ = 0;
        }
    }
    queue_.push_back(std::move(message));
    return full;
}

std::string OutgoingQueue::push(QueuedMessage message) {
    QueuedMessage oldest;  // freed outside the lock
    std::string spare;
    bool full = false;
    {
        std::lock_guard lock(mutex_);
        full = appendQueued(std::move(message), oldest);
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
            if (appendQueued(std::move(message), oldest)) {
                gone.push_back(std::move(oldest));
                dropped_.fetch_add(1, std::memory_order_relaxed);
            }
        }
        held_.clear();
    }
}

void OutgoingQueue::takeAll(std::deque<QueuedMessage>& into, std::vector<std::string>& sent) {
    size_t first = 0;
    {
        std::lock_guard lock(mutex_);
        taken_.swap(queue_);
        first = std::exchange(front_, 0);
        if (spares_.capacity() < kMaxSpares) spares_.reserve(kMaxSpares);
        for (auto& buffer : sent) {
            if (spares_.size() >= kMaxSpares) break;
            if (buffer.capacity() > kMaxSpareBytes) continue;
            buffer.clear();
            spares_.push_back(std::move(buffer));
        }
    }
    sent.clear();  // what was not kept is freed here, outside the lock
    for (size_t i = first; i < taken_.size(); ++i) into.push_back(std::move(taken_[i]));
    taken_.clear();
    if (taken_.capacity() > kMaxKeptRoom) std::vector<QueuedMessage>().swap(taken_);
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
    std::vector<QueuedMessage> old;
    std::deque<QueuedMessage> oldHeld;
    std::vector<std::string> oldSpares;
    std::lock_guard lock(mutex_);
    old.swap(queue_);
    front_ = 0;
    oldHeld.swap(held_);
    oldSpares.swap(spares_);
}

size_t OutgoingQueue::size() const {
    std::lock_guard lock(mutex_);
    return queue_.size() - front_;
}

}  // namespace kq::logtransport
