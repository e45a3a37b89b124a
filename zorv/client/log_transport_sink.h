#pragma once

#include <string>

#include "zorv/client/log_record.h"

namespace kq::log {

// The narrow interface through which the transport (built above this library) receives
// records. Handed to the logging client with its environment (kq::log::LogEnvironment).
class LogTransportSink {
public:
    virtual ~LogTransportSink() = default;

    // The facade's broker address and service, handed over once per change: before the first
    // record after a Connect, a Disconnect or the transport's installation. Connects when the
    // address differs from the current one, making the caller wait (bounded) for it. The
    // service is the one for records, held records and replies that name none. What it throws
    // reaches the caller of that record (Init shows it), and the next record tries again.
    virtual void Connect(const std::string& broker, const std::string& service) = 0;
    // Queues one record for sending; must not block on the network and must not throw.
    virtual void Send(const LogRecord& record) = 0;
    // Offered each record made before a broker is named (zorvLog::Connect): a sink that keeps
    // it until ReleaseHeld answers true; false sends it as any other record. An empty service
    // means the one named by the last Connect before the record is released.
    virtual bool Hold(const LogRecord& record) {
        (void)record;
        return false;
    }
    // Queues the held records, oldest first, behind everything queued so far.
    virtual void ReleaseHeld() {}
    // Drops the connection; the facade hands the broker over again with the next record.
    virtual void Disconnect() {}
    virtual double ClientID() const { return 0; }
    // The connection state (TZMQState as an integer; 0 = Idle).
    virtual int State() const { return 0; }
};

}  // namespace kq::log
