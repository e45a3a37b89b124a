#include "zorv/transport/outgoing_queue.h"

namespace kq::logtransport {

void OutgoingQueue::push(QueuedMessage message) {
    QueuedMessage oldest;  // freed outside the lock
    bool full = false;
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= max_) {
            oldest = std::move(queue_.front());
            queue_.pop_front();
            full = true;
            const uint64_t gap = 1 + oldest.droppedBefore;
            (queue_.empty() ? message : queue_.front()).droppedBefore += gap;
        }
        queue_.push_back(std::move(message));
    }
    if (full) dropped_.fetch_add(1, std::memory_order_relaxed);
}

void OutgoingQueue::takeAll(std::deque<QueuedMessage>& into) {
    std::deque<QueuedMessage> taken;
    {
        std::lock_guard lock(mutex_);
        taken.swap(queue_);
    }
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
    std::deque<QueuedMessage> old;
    std::lock_guard lock(mutex_);
    old.swap(queue_);
}

size_t OutgoingQueue::size() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace kq::logtransport
