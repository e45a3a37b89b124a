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
#include "zorv/transport/host_resolver.h"
#include "zorv/transport/tzmq_state.h"

// Sends log records to the log broker over one ZeroMQ connection and answers the log viewer's
// commands. Callers on any thread encode a record and append it to a queue bounded in records
// and in bytes; one protocol thread alone owns the socket: it sleeps in one poll until input, a
// queued record, a request or a pending retry wakes it, sends the queue without ever blocking in
// a send, and reconnects after the broker's Disconnect.
//
// The socket is a ZMQ_STREAM: the thread speaks ZeroMQ's wire protocol as a DEALER itself
// (platform/framing/zmtp_stream.h), so the broker sees a DEALER, and the thread reads the
// broker's bytes as they come: a message that would pass 1 MiB is refused at the frame that
// would take it there, before a byte of that frame is kept; the thread then opens the
// connection again and sends a warning about it. The broker's input so costs at most about
// 1.5 MiB whatever it sends (libzmq's DEALER would buffer a whole multipart message first).
// What libzmq's DEALER does for a connection the thread does too: it owes at most one PONG (a
// newer PING replaces it), honours the time to live of the broker's PINGs (no input within it
// ends the connection), gives a connection 30 s for the broker's greeting and READY (whose
// socket type must be ROUTER or DEALER), opens a new connection 100 ms after one ended at any
// moment, and backs off (1, 2, 4 ... 100 ms) while the socket takes nothing. The broker's host
// name is looked up on a thread nobody waits for (host_resolver.h), and ZeroMQ gets the
// numeric address, looked up again for each attempt to connect.
//
// What is and is not marked when records are lost:
// - the queue's bounds drop the oldest records; a warning in front of the next record that
//   goes out states how many ("N log records dropped: the send queue was full");
// - records still queued when disConnect drops the transport go to the next one (handOver)
//   and are sent after its connect notice and info text;
// - records the connection had not taken when it ended stay queued for the next connection;
// - a connection ended for silence past the PINGs' time to live is marked in the warning of
//   the next connection, with the count of records handed to it since one time to live before
//   the broker was last heard: those may have been lost (nothing says which arrived);
// - not marked: what ZeroMQ and the operating system had taken for a broker that dies or goes
//   away, which nothing in the protocol acknowledges: at most kSendHighWaterMark chunks of
//   kSendChunkBytes in ZeroMQ plus the socket buffers of the system;
// - not marked: what is still queued when stop's flush budget runs out at the program's end.
class TxLogTransport : public kq::log::LogTransportSink {
public:
    struct Options {
        size_t maxQueued = 1000000;                         // drop the oldest beyond this
        size_t maxQueuedBytes = 32 * 1024 * 1024;           // or beyond this (record bytes + 128)
        std::chrono::milliseconds connectWait{5000};        // caller's wait after a broker change
        std::chrono::milliseconds reconnectPause{500};      // after the broker's Disconnect
        std::chrono::milliseconds brokerChangeLinger{100};  // old socket's grace on a change
        // A connection whose greeting and READY have not come by then is given up.
        std::chrono::milliseconds handshakeTimeout{30000};
        // Looks the broker's host name up; empty: the system's resolver.
        kq::logtransport::HostLookup lookupHost;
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
    // Ends this transport without a flush (as stop(0)) and moves every record it has not handed
    // to ZeroMQ, in order and with the counts of any gaps, to `next`, which holds them in front
    // of what it holds already: they go out at its ReleaseHeld, after its connect notice and info
    // text, or with its flush at stop. Records that reach this transport afterwards go to `next`.
    void handOver(TxLogTransport& next);
    double ClientID() const override;
    int State() const override { return static_cast<int>(state()); }

    TZMQState state() const;
    std::string Broker() const;
    const std::string& AppName() const;
    uint32_t ProcessId() const;
    uint64_t droppedCount() const;  // records dropped because the queue was full
    size_t queuedBytes() const;     // queued and held, as charged against maxQueuedBytes
    // Times the socket could not take what waited: it was full, or no connection was open (once
    // for each time records begin to wait for one). What it refused waits and goes out first.
    uint64_t refusedCount() const;

    // Called on the protocol thread; set it before records flow.
    void setOnDiagnostic(DiagnosticHook hook);

    // Ends the protocol thread: queued records, and held ones once a broker was named, get at
    // most `flushBudget` to leave, then the socket closes and the rest is dropped. Returns
    // within about that budget, broker or not.
    void stop(std::chrono::milliseconds flushBudget);

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;  // shared with the thread, which may outlive a self-stop
    std::thread thread_;
    std::mutex stopMutex_;
};
