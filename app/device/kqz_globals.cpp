#include "app/device/kqz_globals.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/device/http_request.h"
#include "app/device/kqz.h"
#include "platform/reflection/class_registry.h"
#include "platform/text/no_destructor.h"
#include "xlib/core/ui_handover.h"
#include "zorv/client/tlogtest.h"

tKQZCFG* CFG = nullptr;
tKQZ* KQZ = nullptr;

namespace kq::device {

void registerDeviceClasses() {
    kq::refl::ClassRegistry& registry = kq::refl::classRegistry();
    registry.add<tKQZCFG>();
    registry.add<tKQZDevice>();
    registry.add<tKQZUnit>();
    registry.add<THttpRequest>();
}

void startDeviceSettings() {
    if (CFG) return;
    CFG = new tKQZCFG();
    CFG->Load();
}

void shutdownDeviceSettings() {
    delete CFG;
    CFG = nullptr;
}

namespace {

// Retired pollers not yet freed; UI thread only.
std::vector<tKQZ*>& retired() {
    static kq::NoDestructor<std::vector<tKQZ*>> list;
    return *list;
}

// Set while freeKQZ waits: the ends it serves must not free what it still waits for.
bool gFreeing = false;

// Frees every retired poller whose threads have ended: no wait.
void reapRetired() {
    if (gFreeing) return;
    std::vector<tKQZ*>& list = retired();
    for (auto it = list.begin(); it != list.end();) {
        if (!(*it)->Ended()) {
            ++it;
            continue;
        }
        txthread::Free(*it, std::chrono::milliseconds(0));
        it = list.erase(it);
    }
}

}  // namespace

tKQZ* createKQZ() {
    retireKQZ();
    KQZ = TXLoopThread::create<tKQZ>(CFG);
    // The end of either thread may be the last one the poller waited for.
    KQZ->setOnThreadEnded([] { kq::core::postToUi([] { reapRetired(); }); });
    return KQZ;
}

void retireKQZ() {
    if (KQZ) {
        tKQZ* poller = std::exchange(KQZ, nullptr);
        poller->Retire();
        retired().push_back(poller);
    }
    reapRetired();
}

bool freeKQZ(std::chrono::milliseconds timeout) {
    retireKQZ();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    gFreeing = true;
    for (tKQZ* poller : retired()) {
        // Their requests are abandoned: each thread ends within a wake step of the HTTP layer,
        // once the hand-over it may be in has run (a closed service drops it).
        for (kq::core::PlatformThread* thread : {&poller->Thread(), &poller->RequestThread()}) {
            const auto left = std::max(std::chrono::milliseconds(0),
                                       std::chrono::duration_cast<std::chrono::milliseconds>(
                                           deadline - std::chrono::steady_clock::now()));
            if (kq::core::UiHandover* service = kq::core::uiHandover())
                service->waitServing(*thread, left);
            else
                thread->WaitFor(left);
        }
    }
    gFreeing = false;
    reapRetired();
    if (!retired().empty())
        zorvCFG("tKQZ").error("freeKQZ",
                              QString::number(retired().size()) + " poller(s) did not end in time");
    return retired().empty();
}

std::size_t retiredPollers() {
    return retired().size();
}

}  // namespace kq::device
