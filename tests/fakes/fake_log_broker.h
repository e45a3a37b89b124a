#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kq::fakes {

// One log record as the broker received it, decoded by the broker's own reader.
struct FakeLogRecord {
    std::string identity;  // routing id of the sending DEALER connection
    std::string service;   // frame 3
    std::string messageText;
    int32_t level = 0;
    uint32_t processId = 0;
    uint32_t threadId = 0;
    std::string appName;
    double timeStamp = 0;
    int32_t dataFormat = 0;
    std::optional<std::string> data;  // absent when field 8 is not on the wire
    std::string logClass;
    double clientId = 0;
    std::optional<std::string> messageData;  // field 11
    std::string payload;                     // the encoded record as received
};

// libzmq's own heartbeat of the broker's ROUTER (ZMQ_HEARTBEAT_IVL, _TTL, _TIMEOUT); 0: off.
struct BrokerHeartbeat {
    int intervalMs = 0;
    int ttlMs = 0;      // sent in each PING: the client's input deadline
    int timeoutMs = 0;  // the broker closes a connection silent this long
};

// A log broker on loopback: a ROUTER that checks every client message strictly (5 frames,
// empty delimiter, command byte 5, non-empty service, valid check, record fields in order with
// the right wire types, required ones present, empty bytes left out) and records it.
// Messages that break a rule are kept as violations instead. Tests wait on records with
// bounded condition waits; sends to a client are queued and go out from the broker's thread.
class FakeLogBroker {
public:
    // Port 0 takes an ephemeral port. Binds 127.0.0.1 and, where possible, [::1] on the same port.
    explicit FakeLogBroker(uint16_t port = 0, BrokerHeartbeat heartbeat = {});
    ~FakeLogBroker();
    FakeLogBroker(const FakeLogBroker&) = delete;
    FakeLogBroker& operator=(const FakeLogBroker&) = delete;

    uint16_t port() const { return port_; }
    std::string endpoint() const;  // "tcp://127.0.0.1:<port>"

    std::vector<FakeLogRecord> records() const;
    std::vector<std::string> violations() const;  // "<identity hex>: <what was wrong>"
    std::vector<std::string> identities() const;  // in order of their first message

    // Bounded waits; true/the record when the condition held before the timeout.
    bool waitForCount(size_t count, std::chrono::milliseconds timeout) const;
    std::optional<FakeLogRecord> waitFor(const std::function<bool(const FakeLogRecord&)>& match,
                                         std::chrono::milliseconds timeout) const;
    bool waitForIdentities(size_t count, std::chrono::milliseconds timeout) const;
    bool waitForViolations(size_t count, std::chrono::milliseconds timeout) const;
    void clear();  // forgets records and violations (not identities)

    // Called on the broker's thread; set before the first client connects.
    void setOnRecord(std::function<void(const FakeLogRecord&)> callback);
    void setOnViolation(std::function<void(const std::string&)> callback);

    // A log-viewer command: "", command byte, requester, command record, check.
    void sendCommand(const std::string& identity, int32_t command, std::string args = {},
                     std::string requester = "viewer", uint8_t commandByte = 5);
    // Ready (1), Heartbeat (2) or Disconnect (3) with its check; `extra` frames after the byte.
    void sendControl(const std::string& identity, uint8_t commandByte,
                     std::vector<std::string> extra = {});
    // The given frames with a correct check appended.
    void sendFrames(const std::string& identity, std::vector<std::string> frames);
    // Exactly the given frames (for malformed input).
    void sendRaw(const std::string& identity, std::vector<std::string> frames);
    // One message: `head`, then `count` frames that are all `frame`, sent without copying it (a
    // broker that floods a client without holding the flood itself). No check frame.
    void sendRepeatedFrame(const std::string& identity, std::vector<std::string> head,
                           std::shared_ptr<const std::string> frame, size_t count);

private:
    void run();
    void handle(std::vector<std::string> frames);
    void addViolation(const std::string& identity, const std::string& what);
    void enqueue(const std::string& identity, std::vector<std::string> frames);

    struct Sockets;
    std::unique_ptr<Sockets> sockets_;
    uint16_t port_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<FakeLogRecord> records_;
    std::vector<std::string> violations_;
    std::vector<std::string> identities_;
    std::deque<std::vector<std::string>> outgoing_;  // identity frame first
    struct Repeated {
        std::vector<std::string> head;  // identity frame first
        std::shared_ptr<const std::string> frame;
        size_t count = 0;
    };
    std::deque<Repeated> repeated_;
    // The repeated frames ZeroMQ may still be sending from; freed after the socket.
    std::vector<std::shared_ptr<const std::string>> sentFrames_;
    std::function<void(const FakeLogRecord&)> onRecord_;
    std::function<void(const std::string&)> onViolation_;

    bool stop_ = false;
    std::thread thread_;
};

}  // namespace kq::fakes
