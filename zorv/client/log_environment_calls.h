#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "zorv/client/log_environment.h"

// How the logging client and its transport use the installed environment. Each call takes the
// piece it needs as installed at that moment and runs it outside every lock of the client; an
// absent piece does nothing.
namespace kq::log {

// The environment as installed last and the number of installs so far (0: none yet); by that
// number the facade sees that its transport was replaced.
struct InstalledLogEnvironment {
    LogEnvironment environment;
    std::uint64_t install = 0;
};
std::shared_ptr<const InstalledLogEnvironment> installedLogEnvironment();
// The install number of the environment installedLogEnvironment answers now, without a lock: a
// caller that keeps the environment it took sees by this number whether it is still the current
// one.
std::uint64_t logEnvironmentInstalls();
// The facade's part of an install: it lets go of the environment it kept for its records once
// another one is installed, so that nothing keeps a replaced transport alive.
void releaseReplacedLogEnvironment();

// Takes the transport out and keeps the rest: after the logging client's stop no record reaches
// a transport.
void dropLogTransport();

// Empty facts when no source is installed or the source fails.
LogFacts currentLogFacts(bool withSystemFacts);
// The refreshed facts as JSON; nullopt when no source is installed. Exceptions pass through.
std::optional<std::string> refreshedLogFactsJson();
void logShowMessage(const std::string& text);
void logRequestQuit();
// Runs `fn` on the UI thread through the environment, waiting until it ran; without a UI
// hand-over `fn` runs on the calling thread. False when it did not run.
bool logCallOnUi(const std::function<void()>& fn);
// Runs the configuration loader on the store; a failed load keeps what was read before it.
void loadLogConfig(tLogCFG& store);
void logCounted(tlogtest& logger, const LogRecord& record);
// The installed source of live watches, empty when there is none (the viewer gets no watches).
LiveWatchSource liveWatchSource();
// The installed source of instance entries, empty when there is none.
InstancesSource instancesSource();

}  // namespace kq::log
