#pragma once

#include <QObject>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zorv/client/log_level.h"
#include "zorv/client/log_record.h"
#include "zorv/client/log_transport_sink.h"
#include "zorv/client/log_value.h"

// The transport's process-wide facade: level floor, broker, service, the send forms and the
// hooks. All members are static and thread-safe. The records go to the transport of the
// logging client's environment (kq::log::installLogEnvironment); without one they are built and
// go nowhere.
class zorvLog {
public:
    using LoggerCreateHook = std::function<void(kq::log::LogTransportSink*)>;
    using SentHook =
        std::function<void(const std::string& message, int level, const std::string& service,
                           int dataFormat, const kq::log::LogBytes& data)>;
    using Jx7CmdHook = std::function<void(const std::string& command, std::string& reply)>;

    static constexpr const char* DefaultBroker = "tcp://localhost:7337";
    static constexpr const char* DefaultService = "Default";

    static TxLogLevel FLogLevel();
    static void SetLogLevel(TxLogLevel level);
    static bool passesFloor(TxLogLevel level) { return level >= FLogLevel(); }
    static std::string FBroker();
    static std::string FService();

    // Sets broker and service, then sends the "connected" record (not subject to the floor),
    // which hands both to the transport. Records made before the first Connect are not sent to
    // the default broker: a transport that can keep them holds them until ReleaseHeld.
    static kq::log::LogRecord Connect(const std::string& broker, const std::string& service);
    // Sends the records held since before the first Connect, behind those sent so far; the
    // master logger calls it after the connect notice and the info text.
    static void ReleaseHeld();
    // Drops the transport in use: it disconnects, and when the environment can make transports
    // (LogEnvironment::newTransport) the next record goes to a new one, with a new client id;
    // without a maker the same transport connects again with the next record.
    static void Disconnect();
    static double GetClientID();
    static int State();
    static bool HasTransport();  // true once a record created the transport

    // The core: builds the record and hands it on; does not test the floor.
    static kq::log::LogRecord Send(const std::string& message, TxLogLevel level,
                                   const std::string& service, int dataFormat,
                                   kq::log::LogBytes data, const std::string& logClass,
                                   kq::log::LogBytes messageData = {});
    static kq::log::LogRecord Send(const std::string& message, int level,
                                   const std::string& service, int dataFormat,
                                   kq::log::LogBytes data, const std::string& logClass,
                                   kq::log::LogBytes messageData = {});

    // The forms below return an empty record when `level` is below the floor.
    static kq::log::LogRecord SendText(const std::string& message, TxLogLevel level,
                                       const std::string& service, const std::string& logClass);
    static kq::log::LogRecord SendBytes(const std::string& message, TxLogLevel level,
                                        const std::string& service, kq::log::LogBytes bytes,
                                        const std::string& logClass);
    // Empty also when the object is missing; data is the compressed object dump.
    static kq::log::LogRecord SendObject(const std::string& message, TxLogLevel level,
                                         const std::string& service, const QObject* object,
                                         const std::string& logClass, int nestingLimit = 5);
    // Empty also when the list is missing; data is the UTF-8 comma text.
    static kq::log::LogRecord SendList(const std::string& message, TxLogLevel level,
                                       const std::string& service,
                                       const std::vector<std::string>* list,
                                       const std::string& logClass);
    // Text = message + " = " + the value (decimal; "True"/"False"; '.' as decimal separator).
    static kq::log::LogRecord SendInteger(const std::string& message, long long value,
                                          TxLogLevel level, const std::string& service,
                                          const std::string& logClass);
    static kq::log::LogRecord SendBoolean(const std::string& message, bool value, TxLogLevel level,
                                          const std::string& service, const std::string& logClass);
    static kq::log::LogRecord SendDouble(const std::string& message, double value, TxLogLevel level,
                                         const std::string& service, const std::string& logClass);
    // Text = `format` filled with `args` (FormatUS); a format that does not fit its arguments
    // is sent as given rather than lost.
    static kq::log::LogRecord SendFormat(const std::string& format,
                                         const std::vector<kq::log::LogValue>& args,
                                         TxLogLevel level, const std::string& service,
                                         const std::string& logClass);
    // Data format 2 with a copy of `size` bytes at `address`; empty also when the address is
    // missing or the size is 0 or less.
    static kq::log::LogRecord SendMemory(const std::string& message, const void* address,
                                         long long size, TxLogLevel level,
                                         const std::string& service, const std::string& logClass);

    // Method entry (level 4) and exit (level 5) records, sent whatever the floor, data format
    // 0, no log class. The text is the method name; with an object, its class name + "." + the
    // method name, or, for an object that has a name (objectName), class name + "(" + name +
    // ")." + the method name.
    static kq::log::LogRecord EnterMethod(const std::string& methodName,
                                          const std::string& service = {});
    static kq::log::LogRecord EnterMethod(const QObject* object, const std::string& methodName,
                                          const std::string& service = {});
    static kq::log::LogRecord ExitMethod(const std::string& methodName,
                                         const std::string& service = {});
    static kq::log::LogRecord ExitMethod(const QObject* object, const std::string& methodName,
                                         const std::string& service = {});
    static constexpr int kEnterMethodLevel = 4;
    static constexpr int kExitMethodLevel = 5;

    // The most instances listed per class in a reply to the viewer's memory request (100 at
    // start; see TxGetInstancesMessage::Add).
    static int FMaxInstancesPerClass();
    static void SetMaxInstancesPerClass(int count);

    // Hooks. Each runs on the sending thread outside the facade's lock; what it throws is
    // swallowed, so a hook never stops a record.
    // Runs once, with the transport, just before the first record is handed to a transport.
    static void setOnLoggerCreate(LoggerCreateHook hook);
    // Runs after every record was built and handed on, with or without a transport.
    static void setOnSend(SentHook hook);
    static void setOnJx7Cmd(Jx7CmdHook hook);
    // Called by the transport on its own thread for a text command; never throws.
    static void RunJx7Cmd(const std::string& command, std::string& reply);

    // The info text last built by a logger, answered to the log viewer.
    static std::string LoggerInfoStr();
    static void setLoggerInfoStr(const std::string& text);
};

// A debugging aid, off at start: while zorvLogMem is on, the facade keeps the text of every
// record it sends, the newest kMaxZorvMem of them, oldest first in zorvMem.
namespace kq::log {
inline constexpr std::size_t kMaxZorvMem = 10000;
}  // namespace kq::log
bool zorvLogMem();
void setZorvLogMem(bool on);
std::vector<std::string> zorvMem();
void clearZorvMem();
