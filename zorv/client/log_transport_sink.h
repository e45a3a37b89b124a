#pragma once

#include <string>

#include "zorv/client/log_record.h"

// The narrow interface through which the transport (built above this library) receives
// records. Installed at start-up with zorvLog::setTransport.
class LogTransportSink {
public:
    virtual ~LogTransportSink() = default;

    // Called before every record with the facade's broker address; connects only when the
    // address changed since the last call, making the caller wait (bounded) for it.
    virtual void SetBroker(const std::string& address) = 0;
    // Queues one record for sending; must not block on the network and must not throw.
    virtual void Send(const LogRecord& record) = 0;
    // Offered each record made before a broker is named (zorvLog::Connect): a sink that keeps
    // it until ReleaseHeld answers true; false sends it as any other record. An empty service
    // means the one current when the record is released.
    virtual bool Hold(const LogRecord& record) {
        (void)record;
        return false;
    }
    // Queues the held records, oldest first, behind everything queued so far.
    virtual void ReleaseHeld() {}
    // Drops the connection; the next record connects again.
    virtual void Disconnect() {}
    virtual double ClientID() const { return 0; }
    // The connection state (TZMQState as an integer; 0 = Idle).
    virtual int State() const { return 0; }
};
