#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "zorv/client/log_transport_sink.h"
#include "zorv/transport/command_replies.h"
#include "zorv/transport/tzmq_state.h"

// Sends log records to the log broker over one ZeroMQ DEALER connection and answers the log
// viewer's commands. Callers on any thread encode a record and append it to a capped queue;
// one protocol thread alone owns the socket: it sleeps in one poll until input, a queued record,
// a request or a pending timer wakes it, sends the queue without ever blocking in a send, and
// reconnects after the broker's Disconnect. A frame from the broker over 4 MiB is refused by
// ZeroMQ before it is buffered; ZeroMQ then gives the connection up, and the thread reconnects
// as after a Disconnect and sends a warning about it.
class TxLogTransport : public kq::log::LogTransportSink {
public:
    struct Options {
        size_t maxQueued = 50000;                           // drop the oldest beyond this
        std::chrono::milliseconds connectWait{5000};        // caller's wait after a broker change
        std::chrono::milliseconds reconnectPause{500};      // after the broker's Disconnect
        std::chrono::milliseconds brokerChangeLinger{100};  // old socket's grace on a change
    };
    // Reports of the protocol thread ("Error! Recv error", "Connected to broker at ...").
    using DiagnosticHook = std::function<void(const std::string& report)>;

    TxLogTransport();
    explicit TxLogTransport(Options options);
    ~TxLogTransport() override;  // stops without a flush when stop() was not called
    TxLogTransport(const TxLogTransport&) = delete;
    TxLogTransport& operator=(const TxLogTransport&) = delete;

    // Connects when the broker's address differs from the current one; the caller waits
    // (bounded) until the protocol thread is connected, unless it is the protocol thread itself.
    // The service takes effect at once.
    void Connect(const std::string& broker, const std::string& service) override;
    // Encodes the record and queues it; never blocks on the network. No-op after stop(). A
    // record without a service goes to the one of the last Connect.
    void Send(const kq::log::LogRecord& record) override;
    // Encodes the record now (its time stamp is when it was made) and keeps it, under the
    // queue's cap, until ReleaseHeld queues it. Always answers true.
    bool Hold(const kq::log::LogRecord& record) override;
    // Queues the held records; those without a service go to the one of the last Connect.
    void ReleaseHeld() override;
    // Closes the connection; the next Connect connects again. Queued records are kept.
    void Disconnect() override;
    double ClientID() const override;
    int State() const override { return static_cast<int>(state()); }

    TZMQState state() const;
    std::string Broker() const;
    const std::string& AppName() const;
    uint32_t ProcessId() const;
    uint64_t droppedCount() const;  // records dropped because the queue was full
    // Sends the full socket refused; a refused message waits for room and goes out first.
    uint64_t refusedCount() const;

    // Called on the protocol thread; set it before records flow.
    void setOnDiagnostic(DiagnosticHook hook);

    // Ends the protocol thread: queued records get at most `flushBudget` to leave, then the
    // socket closes and the rest is dropped. Returns within about that budget, broker or not.
    void stop(std::chrono::milliseconds flushBudget);

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;  // shared with the thread, which may outlive a self-stop
    std::thread thread_;
    std::mutex stopMutex_;
};
