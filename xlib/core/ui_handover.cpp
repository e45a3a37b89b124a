#include "xlib/core/ui_handover.h"

#include <atomic>

namespace kq::core {

namespace {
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
    thread->Terminate();
    if (UiHandover* service = uiHandover()) service->waitServing(*thread, timeout);
    return txthread::Free(thread, timeout);
}

}  // namespace kq::core
