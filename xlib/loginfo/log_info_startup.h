#pragma once

#include <memory>

#include "platform/reflection/reflection_fwd.h"
#include "platform/sysinfo/sysinfo_fwd.h"
#include "zorv/client/log_environment.h"

class tLogInfo;

namespace kq::loginfo {

// The logging client's two pieces of environment that the system facts give.
struct LogInfoSources {
    // The device name (the host name), user name, executable path, DeviceIP and the facts
    // lines; the facts are gathered once, at the first info text that wants them.
    kq::log::LogFactsSource facts;
    // Refreshes the facts and answers their JSON (NewInfo); throws the facts' ParseError when
    // the refresh fails.
    kq::log::LogFactsJsonSource factsJson;
};

// The process-wide system facts (`logInfo`) and the logger's sources over them, started and
// stopped by main. The sources serialise their calls. Gathering runs the facts' JSON, so the
// JSON layer must have switched its tracing loggers off before the first info text (or their
// lines come between "connected" and the info text); the first info text also reads the
// screens, on the UI thread.
//
// start: creates the live facts object over `source` (the running machine when null) and
// answers the sources for the logging client's environment (kq::log::LogEnvironment). A second
// start replaces the facts object; the sources handed out before keep theirs.
LogInfoSources startLogInfo(std::shared_ptr<const kq::sysinfo::SystemSource> source = nullptr);
// Lets the process-wide facts object go (logInfo answers null); the sources handed out keep it
// until the environment that holds them is replaced.
void stopLogInfo();
// The process-wide facts object; null before start and after stop. It carries no lock: use it
// on the thread that builds the info text, or after the info text is built.
std::shared_ptr<tLogInfo> logInfo();

// Registers tLogInfo and tLogNetCard by class name so readers can create them (NetCards items).
void registerInfoClasses(kq::refl::ClassRegistry& registry);

}  // namespace kq::loginfo
