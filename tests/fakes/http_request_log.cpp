/*
 * Keeps the entries under mutex_ and signals changed_ after each add. waitForCount and waitFor
 * therefore re-check their predicate on every new entry until it holds or the bound passes.
 */
#include "fakes/http_request_log.h"

#include <algorithm>

namespace kq::fakes {

void HttpRequestLog::add(std::string entry) {
    {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    // Notifying after the lock is released keeps woken waiters from blocking at once on mutex_.
    changed_.notify_all();
}

void HttpRequestLog::clear() {
    std::lock_guard lock(mutex_);
    // No notify happens here; a waiter for a count keeps waiting for new adds.
    entries_.clear();
}

std::vector<std::string> HttpRequestLog::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::size_t HttpRequestLog::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

bool HttpRequestLog::waitForCount(std::size_t count, std::chrono::milliseconds bound) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return entries_.size() >= count; });
}

bool HttpRequestLog::waitFor(std::string_view entry, std::chrono::milliseconds bound) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] {
        return std::find(entries_.begin(), entries_.end(), entry) != entries_.end();
    });
}

}  // namespace kq::fakes
