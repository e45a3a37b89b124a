#include "app/device/kqz_globals.h"

#include "app/device/http_request.h"
#include "app/device/kqz.h"
#include "platform/reflection/class_registry.h"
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

tKQZ* createKQZ() {
    // One that does not end in time keeps its kill flag and is left behind; polling goes on
    // with the new one.
    if (!freeKQZ()) zorvCFG("tKQZ").error("createKQZ", "the previous poller did not end");
    KQZ = TXLoopThread::create<tKQZ>(CFG);
    return KQZ;
}

bool freeKQZ(std::chrono::milliseconds timeout) {
    if (!KQZ) return true;
    if (!kq::core::freeServing(KQZ, timeout)) return false;
    KQZ = nullptr;
    return true;
}

}  // namespace kq::device
