#include "xlib/settings/xj_globals.h"

#include <memory>
#include <mutex>

#include "zorv/client/tlogtest.h"

std::atomic<bool> xJsonLog{true};
std::atomic<bool> xJsonLogOnlyExcluded{false};
std::atomic<bool> xJsonLogEvents{false};
std::atomic<bool> xJsonExComps{true};

namespace {

std::mutex gGlobalsMutex;
std::unique_ptr<tXJGlobalSettings> gGlobals;

}  // namespace

tXJGlobalSettings::tXJGlobalSettings() {
    flogonlyExcluded = xJsonLogOnlyExcluded.load();
    flogEvents = xJsonLogEvents.load();
    fExComps = xJsonExComps.load();
    setlog(xJsonLog.load());
}

void tXJGlobalSettings::setlog(bool value) {
    flog = value;
    xJsonLog.store(value);
    for (const char* name : kq::settings::JSONLoggerNames) zorvCFG(name).setEnabled(value);
    kq::log::zorvOf(*this).Send("GlobalSEttings.setlog", value, xNormal);
}

void tXJGlobalSettings::setlogonlyExcluded(bool value) {
    flogonlyExcluded = value;
    xJsonLogOnlyExcluded.store(value);
}

void tXJGlobalSettings::setlogEvents(bool value) {
    flogEvents = value;
    xJsonLogEvents.store(value);
}

void tXJGlobalSettings::setExComps(bool value) {
    fExComps = value;
    xJsonExComps.store(value);
}

void kq::settings::startJsonLayer() {
    std::lock_guard lock(gGlobalsMutex);
    if (gGlobals) return;
    xJsonLog.store(false);
    gGlobals = std::make_unique<tXJGlobalSettings>();
}

void kq::settings::stopJsonLayer() {
    std::lock_guard lock(gGlobalsMutex);
    gGlobals.reset();
}

tXJGlobalSettings* xjGlobals() {
    std::lock_guard lock(gGlobalsMutex);
    return gGlobals.get();
}
