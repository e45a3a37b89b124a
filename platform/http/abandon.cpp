#include "platform/http/abandon.h"

#include <atomic>

namespace kq::http {

namespace {

// Lock-free, so the signal handler may set it.
std::atomic<bool> gAbandon{false};
static_assert(std::atomic<bool>::is_always_lock_free);

std::atomic<WaitHook> gWaitHook{nullptr};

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

void setWaitHook(WaitHook hook) noexcept {
    gWaitHook.store(hook);
}

WaitHook waitHook() noexcept {
    return gWaitHook.load();
}

}  // namespace kq::http
