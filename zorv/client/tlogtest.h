#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zorv/client/log_level.h"
#include "zorv/client/log_value.h"

class QObject;
class tLogClassCFG;
class tLogCFG;

// A class's logger: turns one call into one record for the transport and counts it. Loggers
// are made by the registry (zorvCFG, zorvOf, zorv), live until the process ends, never throw
// and may be called from any thread.
class tlogtest {
public:
    tlogtest(const tlogtest&) = delete;
    tlogtest& operator=(const tlogtest&) = delete;

    // Record text = plain text of value.
    void Send(const LogValue& value, TLevel level = xNormal);
    // Record text = name + " = " + VariantToStr(value).
    void Send(std::string_view name, const LogValue& value, TLevel level);
    // As Send(value, level), with the object's dump as data (format 3).
    void Send(const LogValue& value, const QObject& object, TLevel level);
    // Record text = name + " (" + count + ")", level Info, the list's comma text as data.
    void Send(std::string_view name, const std::vector<std::string>& list);
    void error(const LogValue& value, TLevel level = xError);
    void error(std::string_view name, const LogValue& value, TLevel level = xError);
    void error(const LogValue& value, const QObject& object, TLevel level = xError);
    void warn(const LogValue& value, TLevel level = xWarn);
    void warn(std::string_view name, const LogValue& value, TLevel level = xWarn);
    void warn(const LogValue& value, const QObject& object, TLevel level = xWarn);
    void info(const LogValue& value) { Send(value, xinfo); }
    void vs(const LogValue& value) { Send(value, xNormal); }

    // False while the global switch is off; else the bound entry's flag (shared by every
    // logger whose name has the same text before the first ".").
    bool Enabled() const;
    void setEnabled(bool on);

    const std::string& OwnerClass() const { return OwnerClass_; }
    tLogClassCFG* MyCFG() const { return MyCFG_; }
    std::int64_t msgcount() const { return msgcount_.load(); }

    // Connects the transport to "tcp://" + server + ":" + port with `service`, lowers the
    // floor to Info, enables this logger and sends the info text. Failures go to a message
    // box "Zorv init failed " + message.
    void Init(const std::string& server, const std::string& service, int port);
    void init();  // DefaultHost, "test", 7337
    void init(const std::string& server) { Init(server, "test", 7337); }
    void InitNoInfo(const std::string& server, const std::string& service, int port);
    static constexpr const char* DefaultHost = "localhost";

    std::string server() const;
    std::string service() const;
    std::string LogURI() const;
    bool noInfo() const { return noInfo_.load(); }
    void setNoInfo(bool on) { noInfo_.store(on); }

    // The info text, built once per logger from the facts hook, then cached.
    std::string getInfoStr();
    void setInfoStr(const std::string& text);

    std::string getcpu() const;  // upper-cased device name
    bool getisdev() const;
    std::vector<std::string> Dev() const { return Dev_; }

    // Text command from the log viewer (transport thread): "quit" (any case) asks the UI to
    // quit, "init" resends the info text. The reply stays as given.
    void jx7CmdIn(const std::string& command, std::string& reply);

    double Clientid() const;
    bool Connected() const;
    int State() const;
    // Drops the transport, clears the cached info text and disables this logger.
    void disConnect();

private:
    friend struct LoggerRegistry;
    tlogtest();
    // Sets the name and binds the class entry; answers a message to show (outside locks).
    std::string bind(const std::string& name, tLogCFG& store);
    template <class Build>
    void deliver(TLevel level, Build build);
    void count();

    std::string OwnerClass_;
    tLogClassCFG* MyCFG_ = nullptr;
    std::atomic<bool> ownEnabled_{false};
    std::atomic<bool> noInfo_{false};
    std::atomic<std::int64_t> msgcount_{0};
    mutable std::mutex mutex_;  // guards the strings below
    std::string server_, service_, LogURI_;
    std::optional<std::string> infoStr_;
    std::vector<std::string> Dev_;
};

tlogtest& zorvCFG(std::string_view name);  // logger registered under exactly `name`
tlogtest& zorvOf(const QObject& object);   // logger of the object's class
tlogtest& zorv();                          // the master logger "MASTER"

// Messages counted by all loggers (32-bit, wraps).
std::int32_t ZorvGlobalMsgCount();

// Class names whose objects get one logger each (nothing fills it in this program).
void addPerObjectClass(const std::string& className);
bool isLoo(const std::string& className);

// Explicit start and end of the logging client: start resets the global count and creates the
// configuration store and the master logger; after stop every log call is a no-op.
void startLoggingClient();
void stopLoggingClient();
bool loggingStopped();
