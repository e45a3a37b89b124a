/*
 * Keeps the JSON-layer switches as process-wide atomics. Between startJsonLayer and stopJsonLayer
 * it also holds one settings object, whose setters write both its own fields and the atomics.
 * gGlobalsMutex serialises creating, freeing and reading that object's slot.
 */
#include "xlib/settings/xj_globals.h"

#include <memory>
#include <mutex>

#include "platform/text/no_destructor.h"
#include "zorv/client/tlogtest.h"

// These are the values before any settings object exists; startJsonLayer turns tracing off just
// before creating one.
std::atomic<bool> xJsonLog{true};
std::atomic<bool> xJsonLogOnlyExcluded{false};
std::atomic<bool> xJsonLogEvents{false};
std::atomic<bool> xJsonExComps{true};

namespace {

std::mutex gGlobalsMutex;  // guards the slot

// Filled by startJsonLayer, emptied by stopJsonLayer; the slot itself is never destroyed.
std::unique_ptr<tXJGlobalSettings>& globalsSlot() {
    static kq::NoDestructor<std::unique_ptr<tXJGlobalSettings>> slot;
    return *slot;
}

}  // namespace

tXJGlobalSettings::tXJGlobalSettings() {
    flogonlyExcluded = xJsonLogOnlyExcluded.load();
    flogEvents = xJsonLogEvents.load();
    fExComps = xJsonExComps.load();
    // setlog runs last and through the setter, so the loggers and the log message follow the value
    // just read.
    setlog(xJsonLog.load());
}

void tXJGlobalSettings::setlog(bool value) {
    flog = value;
    xJsonLog.store(value);
    // Every name in JSONLoggerNames gets the same on or off state, even when the value has not
    // changed.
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
    if (globalsSlot()) return;
    // Storing false first makes the new object's constructor read false, and so switch every JSON
    // logger off.
    xJsonLog.store(false);
    globalsSlot() = std::make_unique<tXJGlobalSettings>();
}

void kq::settings::stopJsonLayer() {
    std::lock_guard lock(gGlobalsMutex);
    globalsSlot().reset();
}

tXJGlobalSettings* xjGlobals() {
    std::lock_guard lock(gGlobalsMutex);
    return globalsSlot().get();
}
