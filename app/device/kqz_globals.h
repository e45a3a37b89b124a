#pragma once

#include <chrono>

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

// On the UI thread: frees the previous poller (serving its hand-overs while it ends; one that
// does not end in time is left behind with its kill flag set), then
// creates a suspended poller on CFG with WaitMS = CFG.PollMS and makes it KQZ. The caller
// assigns the events and then calls Doinfo and Start (or DoGet).
tKQZ* createKQZ();
// On the UI thread: frees KQZ as above and sets it to null; false when it did not end within
// `timeout` (it is then left alive and KQZ still names it).
bool freeKQZ(std::chrono::milliseconds timeout = txthread::kFreeTimeout);

}  // namespace kq::device
