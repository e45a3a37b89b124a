/*
 * Holds the installed hand-over service in an atomic pointer and routes the free functions through
 * it. With none installed, a call is Dropped and a post returns false. freeServing stops a worker
 * while the UI thread serves its calls, then frees it within one shared time bound.
 */
#include "xlib/core/ui_handover.h"

#include <algorithm>
#include <atomic>

namespace kq::core {

namespace {
// Atomic so any thread can read it without a lock; it does not own the service.
std::atomic<UiHandover*> gService{nullptr};
}

UiHandover* uiHandover() {
    return gService.load();
}

void setUiHandover(UiHandover* service) {
    gService.store(service);
}

HandoverResult callOnUi(std::function<void()> fn, std::chrono::milliseconds timeout) {
    UiHandover* service = uiHandover();
    return service ? service->call(std::move(fn), timeout) : HandoverResult::Dropped;
}

bool postToUi(std::function<void()> fn) {
    UiHandover* service = uiHandover();
    return service && service->post(std::move(fn));
}

bool freeServing(txthread* thread, std::chrono::milliseconds timeout) {
    if (!thread) return true;
    thread->setkill(true);
    // Kill and terminate are requested before the wait, so the body can see the stop while its
    // hand-overs are served.
    thread->Terminate();
    // One bound for the whole stop: the serving wait and the free share it.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (UiHandover* service = uiHandover()) service->waitServing(*thread, timeout);
    // Example: with a timeout of 30000 ms and waitServing taking 29000 ms, Free gets 1000 ms. If
    // the wait overran, the negative rest is clamped to 0.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return txthread::Free(thread, std::max(left, std::chrono::milliseconds(0)));
}

}  // namespace kq::core
