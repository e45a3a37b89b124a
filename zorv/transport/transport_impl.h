#pragma once

// The transport's inner state, shared by the caller-side operations and the protocol thread.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <zmq.hpp>

#include "platform/framing/client_framing.h"
#include "platform/framing/zmtp_stream.h"
#include "platform/zmq/socket_events.h"
#include "zorv/transport/host_resolver.h"
#include "zorv/transport/outgoing_queue.h"
#include "zorv/transport/tx_log_transport.h"
#include "zorv/transport/wake_descriptor.h"

struct TxLogTransport::Impl : kq::zmq::ZmtpEvents {
    using Clock = std::chrono::steady_clock;
    // The time left until `at` for a poll or a linger: whole milliseconds, rounded up so a wait
    // ends no earlier than `at`; none once it is past.
    static std::chrono::milliseconds msUntil(Clock::time_point at) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now());
        return std::max(left, std::chrono::milliseconds(0));
    }

    explicit Impl(const Options& options);
    ~Impl() override;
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
    void wake() { wakeup.signal(); }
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
    // In the protocol thread's poll: signalled to wake it, drained by it.
    const kq::logtransport::WakeDescriptor wakeup;
    // Set by the protocol thread before it waits with nothing to send, after which it looks at
    // the queue once more; a caller that queued a record and finds it set wakes the thread.
    std::atomic<bool> asleep{false};
    std::atomic<uint64_t> refused{0};  // sends the full socket refused (refusedCount)

    // The transport that took over what this one had not sent (handOver); records that reach
    // this one after its stop go there. Guarded by mutex.
    std::shared_ptr<Impl> successor;
    std::shared_ptr<Impl> successorNow();

    // Protocol thread only --------------------------------------------------------------------
    void run();
    void applyRequest(const std::string& address, uint64_t gen);
    // Connects to `address`; a host name is looked up first (awaitHost), and ZeroMQ gets the
    // numeric address.
    void openSocket();
    void connectSocket(const std::string& numeric);
    // In Connect: waits, within the lookup's bound, for the broker's addresses or a request.
    void awaitHost();
    void closeSocket(std::chrono::milliseconds linger);
    void pass();
    // The broker's input broke a rule of the connection (an over-size message, broken framing):
    // reconnect as after the broker's Disconnect and say so in a record.
    void connectionDropped(const std::string& why);
    // Reports a dropped connection and counts it for the next connection's warning.
    void noteDrop(const std::string& why);
    // The connection showed no life in time (handshake, PING's time to live): a new one, and
    // a record saying why.
    void connectionLost(const std::string& why);
    // When the connection must have shown life next: its greeting and READY, or input within
    // the time to live of the broker's last PING; max when nothing is due.
    Clock::time_point lifeDue() const;
    void checkLife();
    void receiveAll();
    // A connection opened (a new routing id).
    void newConnection(std::string_view id);
    // Forgets the connection's state: what it had not taken stays queued.
    void lost();
    // The connection ended (the broker went away): a new socket connects again after a short
    // pause. libzmq's ZMQ_STREAM socket does not always connect again by itself.
    void connectionEnded();
    void readEvents();
    bool connectionReady() const { return !peer.empty() && reader.ready(); }
    // Our opening or a PONG waits to go.
    bool controlWaits() const { return !opening.empty() || !pong.empty(); }
    void handleMessage(kq::zmq::Frames frames);
    void doRecv(const kq::zmq::Frames& body);
    enum class Delivery { Accepted, Refused, Gone };
    // Hands ZeroMQ one chunk of the connection's bytes without blocking.
    Delivery deliver(const std::string& bytes);
    // Sends our opening and the queue, oldest first, without blocking; false when the socket
    // refused a chunk (it goes first next time). True also when the connection is not ready.
    bool sendPending();
    // Frames the next records into `chunk`; false when nothing waits.
    bool buildChunk();
    void commitChunk();
    // Nothing left to send: no chunk, backlog, queued record or notice.
    bool allSent() const;
    // A warning of the transport's own, framed into `out`.
    void appendNotice(std::string& out, const std::string& service, const std::string& text) const;
    std::string noticePayload(const std::string& text) const;
    // The notice that the connection was dropped and opened again, with the count and reason.
    std::string droppedConnectionsText() const;
    void shutdown();
    // Waits until `until`, a new request or stop; true when the time ran out undisturbed.
    bool sleepUntil(Clock::time_point until);
    // Waits for a new request or stop, however long that takes.
    void sleepUntilRequest();
    void setState(TZMQState s) { state.store(static_cast<int>(s)); }
    TZMQState currentState() const { return static_cast<TZMQState>(state.load()); }

    // ZmtpEvents: what the broker's bytes held.
    void ready() override {}
    void ping(std::chrono::milliseconds ttl, std::string_view pingContext) override {
        pong = kq::zmq::zmtpPong(pingContext);  // one PONG owed at most: the newest context
        inputTtl = ttl;
    }
    void message(kq::zmq::Frames frames) override { handleMessage(std::move(frames)); }
    void tooManyFrames(std::size_t frames) override;

    std::optional<::zmq::socket_t> socket;        // a ZMQ_STREAM socket: we speak ZMTP ourselves
    std::optional<kq::zmq::SocketEvents> events;  // of `socket`; destroyed before it
    std::string peer;                             // routing id of the open connection; empty: none
    kq::zmq::ZmtpReader reader;
    std::string opening;         // our greeting and READY, until the connection took them
    std::string pong;            // the one PONG owed, before any record
    Clock::time_point openedAt;  // of the connection: its handshake is due handshakeTimeout later
    std::chrono::milliseconds inputTtl{0};  // of the broker's last PING; 0: none asked
    Clock::time_point lastInput;            // of the connection
    // Records the connection took lately, while a PING's time to live is in force: input from
    // the broker does not say what of ours it received (what it sent may have been on its way
    // before a freeze), so those taken up to that time before its last input count as well.
    // One entry per kTakenSpan, the time to live's resolution: a long one holds few entries,
    // and the count errs upward by at most one span of records.
    static constexpr std::chrono::milliseconds kTakenSpan{100};
    struct Taken {
        Clock::time_point start;  // of the span
        Clock::time_point last;   // the last chunk in it
        size_t records;
    };
    std::deque<Taken> recentlyTaken;
    void noteTaken(size_t records);
    size_t recentlyTakenRecords() const;
    uint64_t deliveries = 0;                  // chunks ZeroMQ took, ever: a retry sees if any went
    std::chrono::milliseconds retryDelay{0};  // while the socket takes nothing: 1, 2, 4 ... 100
    kq::logtransport::HostResolver resolver;
    Clock::time_point lookupDue;  // in Connect: when the broker's host is given up this time
    std::string chunk;            // records framed for the connection, from the backlog's front
    size_t chunkMessages = 0;     // backlog entries in `chunk`
    uint64_t chunkDroppedConnections = 0;  // the dropped-connection notice in `chunk`
    uint64_t droppedConnections = 0;       // not yet told to the broker
    std::string dropReason;                // of the last of them
    std::string address;                   // where the socket is (or was last) connected
    // `address` split, when it names its host: looked up for each connection.
    std::optional<kq::logtransport::NamedTcpAddress> namedAddress;
    uint64_t seenGen = 0;
    // Taken from the queue, not yet in a chunk ZeroMQ accepted: at most about one chunk.
    std::deque<kq::logtransport::QueuedMessage> backlog;
    std::vector<std::string> sentPayloads;  // handed back to the queue as spares with the next take
    bool blocked = false;
    bool waitCounted = false;  // records wait for a connection, and refused counted it
    std::string brokerId;      // from Ready; nothing reads it
    Clock::time_point lastHeartbeat;
    Clock::time_point reopenAt;  // in Disconnected: when the socket connects again
};
