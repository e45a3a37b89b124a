#include "platform/http/abandon.h"

#include <atomic>

namespace kq::http {

namespace {

// Lock-free, so the signal handler may set it.
std::atomic<bool> gAbandon{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void abandonAll() noexcept {
    gAbandon.store(true);
}

bool abandoningAll() noexcept {
    return gAbandon.load();
}

void resumeAll() noexcept {
    gAbandon.store(false);
}

}  // namespace kq::http
