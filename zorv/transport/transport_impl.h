#pragma once

// The transport's inner state, shared by the caller-side operations and the protocol thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <zmq.hpp>

#include "platform/framing/client_framing.h"
#include "platform/zmq/socket_events.h"
#include "zorv/transport/outgoing_queue.h"
#include "zorv/transport/tx_log_transport.h"

struct TxLogTransport::Impl {
    using Clock = std::chrono::steady_clock;

    explicit Impl(const Options& options);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Caller side -----------------------------------------------------------------------------
    // The encoded record with this process's facts filled in, written into `buffer` (a spare
    // payload buffer, or empty).
    std::string encode(std::string_view text, int level, int dataFormat, std::string_view data,
                       std::string_view logClass, std::string_view messageData,
                       std::string buffer = {}) const;
    void report(const std::string& text);
    std::string currentService();  // connectedService, read under the lock
    bool onProtocolThread() const { return std::this_thread::get_id() == threadId.load(); }
    // Ends the protocol thread's wait in its poll (a request, stop).
    void wake();
    // After a record was queued: wakes the protocol thread only when it sleeps with nothing to
    // send, so a burst of records costs one wake-up and a busy thread none.
    // The flag is read before it is cleared: a plain read leaves its cache line shared while the
    // thread is busy, instead of taking it over with a write on every record.
    void wakeIfAsleep() {
        if (asleep.load() && asleep.exchange(false)) wake();
    }

    const Options options;
    const std::string appName;
    const uint32_t pid;
    const double clientId;
    kq::logtransport::OutgoingQueue queue;
    ::zmq::context_t context{1};

    // Guarded by mutex: requests to the protocol thread, the service and the hook.
    std::mutex mutex;
    std::condition_variable changed;  // requests, their completion and stop
    std::string target;               // broker address asked for; empty after Disconnect
    uint64_t requestGen = 0;          // one more per connect or disconnect request
    uint64_t doneGen = 0;             // the last request the protocol thread acted on
    bool stopping = false;
    Clock::time_point stopDeadline;
    std::string connectedService;  // of the last Connect: for what names none
    DiagnosticHook onDiagnostic;

    std::atomic<int> state{static_cast<int>(TZMQState::Idle)};
    std::atomic<bool> stopped{false};  // Send and Connect do nothing once set
    std::atomic<std::thread::id> threadId{};
    // An event descriptor in the protocol thread's poll: written to wake it, drained by it.
    const int wakeFd;
    // Set by the protocol thread before it waits with nothing to send, after which it looks at
    // the queue once more; a caller that queued a record and finds it set wakes the thread.
    std::atomic<bool> asleep{false};
    std::atomic<uint64_t> refused{0};  // sends the full socket refused (refusedCount)

    // Protocol thread only --------------------------------------------------------------------
    void run();
    void applyRequest(const std::string& address, uint64_t gen);
    void openSocket(const std::string& address);
    void closeSocket(std::chrono::milliseconds linger);
    void pass();
    void readEvents();
    // libzmq gave up the connection for good (a frame over the size limit or broken framing):
    // reconnect as after the broker's Disconnect and say so in a record.
    void connectionDropped();
    void receiveAll();
    void handleMessage(kq::zmq::Frames frames);
    void doRecv(const kq::zmq::Frames& body);
    // Sends the queue oldest first without blocking; false when the socket refused a message.
    bool sendQueued();
    // A warning of the transport's own, ready to send.
    kq::zmq::Frames notice(const std::string& service, const std::string& text) const;
    void shutdown();
    // Waits until `until`, a new request or stop; true when the time ran out undisturbed.
    bool sleepUntil(Clock::time_point until);
    // Waits for a new request or stop, however long that takes.
    void sleepUntilRequest();
    // Takes the wake-ups written so far, so the next poll waits again.
    void drainWake();
    void setState(TZMQState s) { state.store(static_cast<int>(s)); }
    TZMQState currentState() const { return static_cast<TZMQState>(state.load()); }

    std::optional<::zmq::socket_t> socket;
    std::optional<kq::zmq::SocketEvents> events;  // of `socket`; destroyed before it
    std::optional<Clock::time_point> lostSince;   // disconnected, no reconnect seen yet
    uint64_t droppedConnections = 0;              // not yet told to the broker
    std::string address;                          // where the socket is (or was last) connected
    uint64_t seenGen = 0;
    std::deque<kq::logtransport::QueuedMessage> backlog;
    std::vector<std::string> sentPayloads;  // handed back to the queue as spares with the next take
    std::optional<kq::zmq::Frames> head;  // refused by a full socket: goes first next time
    kq::zmq::Frames frameRoom;  // the frames of the last message sent, built into again
    bool blocked = false;
    std::string brokerId;  // from Ready; nothing reads it
    Clock::time_point lastHeartbeat;
    Clock::time_point disconnectedAt;
};
