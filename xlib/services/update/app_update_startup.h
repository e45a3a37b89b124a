#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "xlib/core/txthread.h"
#include "xlib/services/update/txappupdate.h"

// The program's self-update thread, made by an explicit start-up call and stopped by the
// ordered shutdown.

namespace kq::services {

// The environment variable that names the update file service; set (even empty), it takes the
// place of the settings' "Server".
inline constexpr const char* kUpdateServiceVariable = "KQ3_UPDATE_SERVICE";
// The environment variable that lowers the shortest check interval (whole milliseconds, at
// least 1000) for the program's own tests.
inline constexpr const char* kShortestCheckVariable = "KQ3_UPDATE_MIN_CHECK_MS";

// The update service for these settings: KQ3_UPDATE_SERVICE when set, else the settings'
// "Server", blanks around it removed. A value that is not an http:// or https:// URI with a
// host is refused: the answer is empty (no checks) and `problem` says why.
std::string updateServiceUri(const txAppUpdateCFG& cfg, std::string& problem);

}  // namespace kq::services

namespace kq::services {
// What the update thread needs, for the program xApp describes. Needs startAppMan first.
AppUpdateHost programUpdateHost();
}  // namespace kq::services

// Makes the update thread (suspended) as xAppUpdate for the program xApp describes, with the
// update service of updateServiceUri, CheckOnStartup and AutoRestart on; when no settings file
// was read its check interval becomes `aCheckInterval` (milliseconds; the start-up passes
// 900000, 15 minutes). Starts it when `doStart`. Answers it. Needs startAppMan first.
// Before that it puts right what an update cut short left beside the program
// (kq::services::repairInterruptedUpdate), and logs what it did.
txAppUpdate* InitAppUpdate(int aCheckInterval, bool doStart);
// The same for a given host (tests, and a program that adjusts the host).
txAppUpdate* InitAppUpdate(int aCheckInterval, bool doStart, kq::services::AppUpdateHost host);
// The update thread; null before InitAppUpdate and after stopAppUpdate.
txAppUpdate* xAppUpdate();
namespace kq::services {
// On the UI thread: stops the update thread (a wait is cut short, a download in flight is
// abandoned) and frees it, serving its hand-overs meanwhile. False when it did not end within
// `timeout`; it is then left running and xAppUpdate still names it.
bool stopAppUpdate(std::chrono::milliseconds timeout = txthread::kFreeTimeout);
// On the UI thread, once the program has come up (its event loop runs): a restart into this
// build was on trial; its trial file beside the program goes. Nothing without a thread.
void confirmRestartTrial();
// The restart into a new build that the update thread started, if any (read before the thread
// is stopped; the program watches it with watchRestartTrial on its way out).
std::optional<RestartTrial> pendingRestartTrial();
}  // namespace kq::services
