#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class tlogtest;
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
void setLogFactsSource(LogFactsSource source);
LogFacts currentLogFacts(bool withSystemFacts);

// Refreshes the system facts and answers them as JSON text (NewInfo). May throw: the logger
// reports the failure as an error line.
using LogFactsJsonSource = std::function<std::string()>;
void setLogFactsJsonSource(LogFactsJsonSource source);
// The refreshed facts as JSON; nullopt when no source is installed. Exceptions pass through.
std::optional<std::string> refreshedLogFactsJson();

// The UI side of the logger. showMessage may block until the user closes the box (it is
// never called under a logger lock); requestQuit must only post the request and return.
struct LogUiHooks {
    std::function<void(const std::string& text)> showMessage;
    std::function<void()> requestQuit;
};
void setLogUiHooks(LogUiHooks hooks);
void logShowMessage(const std::string& text);
void logRequestQuit();

// Runs after each message a logger counts (the message watch and kept records hang here).
// `record` is the one handed to the transport, or an empty one (sent false) when the floor
// filtered it. Called on the logging thread, outside every logger lock.
using LogCountedHook = std::function<void(tlogtest& logger, const LogRecord& record)>;
void setLogCountedHook(LogCountedHook hook);
void logCounted(tlogtest& logger, const LogRecord& record);
