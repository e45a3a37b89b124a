#pragma once

#include <chrono>
#include <cstddef>

#include "xlib/core/txthread.h"

class tKQZCFG;
class tKQZ;

// The switch settings of the program; null before startDeviceSettings and after
// shutdownDeviceSettings. Edited in place on the UI thread by the settings window.
extern tKQZCFG* CFG;
// The current device poller; null until createKQZ. Read and replaced on the UI thread only.
extern tKQZ* KQZ;

namespace kq::device {

// Registers tKQZCFG, tKQZDevice, tKQZUnit and THttpRequest in the class registry.
void registerDeviceClasses();

// Creates CFG with its defaults and loads its settings file (a missing file keeps the
// defaults). Part of the program's explicit start-up; a second call does nothing.
void startDeviceSettings();
// Frees CFG. Call after every poller has been freed.
void shutdownDeviceSettings();

// On the UI thread: retires the previous poller (retireKQZ), then creates a suspended poller on
// CFG with WaitMS = CFG.PollMS and makes it KQZ. The caller assigns the events and then asks
// the identity (tKQZ::Ask) and starts it. Never waits for a peer or a thread.
tKQZ* createKQZ();
// On the UI thread: stops KQZ without waiting (tKQZ::Retire: its requests in flight are
// abandoned) and sets it to null; the poller is freed on the UI thread once both its threads
// have ended, which each end hands over (or at freeKQZ).
void retireKQZ();
// At the program's end (or a test's), on the UI thread: retires KQZ and frees every retired
// poller, waiting up to `timeout` in all for their threads to end. False when one did not end
// in time; it is then left alive.
bool freeKQZ(std::chrono::milliseconds timeout = txthread::kFreeTimeout);
// A poller whose requests are abandoned ends within a wake step of the HTTP layer (50 ms); the
// window's end waits this long at most.
inline constexpr std::chrono::milliseconds kEndBound{1500};
// Pollers retired whose threads have not ended yet.
std::size_t retiredPollers();

}  // namespace kq::device
