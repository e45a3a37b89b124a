#pragma once

#include <memory>

#include "platform/reflection/reflection_fwd.h"
#include "platform/sysinfo/sysinfo_fwd.h"

class tLogInfo;

namespace kq::loginfo {

// The process-wide system facts (`logInfo`) and the logger's facts hook, started and stopped
// by main. Start after the JSON layer (whose tracing loggers must be off, or the facts' JSON
// run logs between "connected" and the info text) and the logging client, before the master
// logger's Init, on the UI thread: the first info text reads the screens. The hook serialises its
// calls; the facts are gathered once, at the first info text that wants them.
//
// start: creates the live facts object over `source` (the running machine when null) and
// installs the hook that gives the logger device name (the host name), user name, executable
// path, DeviceIP and the facts lines, and the hook that refreshes the facts and answers their
// JSON (NewInfo; it throws the facts' ParseError when the refresh fails). A second start replaces
// the first.
void startLogInfo(std::shared_ptr<const kq::sysinfo::SystemSource> source = nullptr);
// Takes both hooks out (the logger's facts are empty again, NewInfo sends nothing) and lets
// the facts object go.
void stopLogInfo();
// The process-wide facts object; null before start and after stop. It carries no lock: use it
// on the thread that builds the info text, or after the info text is built.
std::shared_ptr<tLogInfo> logInfo();

// Registers tLogInfo and tLogNetCard by class name so readers can create them (NetCards items).
void registerInfoClasses(kq::refl::ClassRegistry& registry);

}  // namespace kq::loginfo
