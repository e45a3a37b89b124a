#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zorv/client/log_transport_sink.h"
#include "zorv/wire/tx_live_watches.h"

class tLogCFG;
class tlogtest;
class TxGetInstancesMessage;

namespace kq::log {

struct LogRecord;

// Facts for the info text; the facts object lives above this library. Any field may be empty.
struct LogFacts {
    std::string deviceName;  // not upper-cased
    std::string userName;
    std::string exePath;             // full path of the executable
    std::string deviceIP;            // for the developer-machine test
    std::vector<std::string> lines;  // system-facts lines, each "name=value"
};

// Gathers the facts; withSystemFacts false means the lines are not wanted (noInfo).
using LogFactsSource = std::function<LogFacts(bool withSystemFacts)>;

// Refreshes the system facts and answers them as JSON text (NewInfo). May throw: the logger
// reports the failure as an error line.
using LogFactsJsonSource = std::function<std::string()>;

// The UI side of the logger. showMessage may block until the user closes the box (it is
// never called under a logger lock); requestQuit must only post the request and return.
// callOnUi runs `fn` on the UI thread and waits until it has run, for a bounded time; it
// answers false when `fn` did not run (the watch thread's update event uses it).
struct LogUiHooks {
    std::function<void(const std::string& text)> showMessage;
    std::function<void()> requestQuit;
    std::function<bool(std::function<void()> fn)> callOnUi;
};

// Fills the class configuration store once, when the first logger of the process is created
// (reading "zorv.json" lives above this library). It may itself log: it runs outside the
// registry's lock and re-entry on the same thread is allowed.
using LogConfigLoader = std::function<void(tLogCFG& store)>;

// Runs after each message a logger counts, once the logger has kept it (KeepMessages) and
// counted it (its own count, the process-wide one, the message watch). `record` is the one
// handed to the transport, or an empty one (sent false) when the floor
// filtered it. Called on the logging thread, outside every logger lock.
using LogCountedHook = std::function<void(tlogtest& logger, const LogRecord& record)>;

// Supplies the live watches the log viewer asks for. It runs on the transport's thread and must
// answer from data already at hand (a snapshot), never by waiting for the UI thread.
using LiveWatchSource = std::function<std::vector<TxLiveWatch>()>;

// Fills the entries of the log viewer's memory-usage request, under the same rule as the
// live watches: on the transport's thread, from data at hand.
using InstancesSource = std::function<void(TxGetInstancesMessage& message)>;

// Makes a new transport after disConnect dropped the one in use; the next record goes to it.
// The maker ends the transport it made before, if it keeps one.
using TransportMaker = std::function<std::shared_ptr<LogTransportSink>()>;

// Everything the logging client is given by the program around it. An empty member means the
// feature is absent: no facts (the info text has empty fields), no facts JSON (NewInfo sends
// nothing), no message box or quit, no UI thread (the watch thread's update event runs on the
// watch thread), no configuration file (every class logs), nothing run per counted message, no
// live watches (the viewer gets an empty list), no instance entries (the viewer's memory reply
// lists none), no transport (records are built and go nowhere), no transport maker (after
// disConnect the same transport connects again with the next record).
struct LogEnvironment {
    LogFactsSource facts;
    LogFactsJsonSource factsJson;
    LogUiHooks ui;
    LogConfigLoader configLoader;
    LogCountedHook counted;
    LiveWatchSource liveWatches;
    InstancesSource instances;
    std::shared_ptr<LogTransportSink> transport;
    TransportMaker newTransport;
};

// Hands the logging client its whole environment, replacing the one installed before; an empty
// environment takes every piece out. The start-up calls it once, before the first logger is
// made (the configuration loader runs at that first use) and before other threads log; it is
// safe from any thread all the same. A new transport gets its broker with its first record.
void installLogEnvironment(LogEnvironment environment);

}  // namespace kq::log
