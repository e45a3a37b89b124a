/*
 * Runs a ZeroMQ ROUTER socket on loopback that accepts log messages, checks their framing and
 * record encoding, and keeps the decoded records, the failures and the peer identities for tests
 * to read or wait on. A thread started by the constructor is the only user of the socket. Each
 * turn it sends whatever the send methods queued under the mutex, polls briefly, and passes every
 * received message to handle. handle and addViolation store their results under the same mutex,
 * wake waiters through the condition variable, and then call the optional callbacks outside the
 * lock. The destructor stops and joins the thread before freeing the sockets.
 */
#include "fake_log_broker.h"

#include <algorithm>
#include <cerrno>
#include <zmq.hpp>

#include "fake_log_broker_wire.h"
#include "hex_bytes.h"

namespace kq::fakes {

// The context is declared before the router, so the router is destroyed first. Keeping both behind
// a pointer lets the destructor free them at a chosen moment.
struct FakeLogBroker::Sockets {
    ::zmq::context_t context{1};
    ::zmq::socket_t router{context, ::zmq::socket_type::router};
};

namespace {

// This bounds how long queued sends and a stop request wait for the loop.
constexpr auto kPollTime = std::chrono::milliseconds(2);

struct FieldRule {
    unsigned wireType;
    bool required;
};

// Field number -> rule of TxLogMessageProtocol (index 0 unused).
constexpr FieldRule kRecordRules[12] = {
    {0, false}, {2, true}, {0, true},  {5, true}, {5, true}, {2, true},
    {1, true},  {0, true}, {2, false}, {2, true}, {1, true}, {2, false},
};

// Decodes and checks one record; empty string when it follows every rule.
std::string readRecord(std::string_view payload, FakeLogRecord& rec) {
    // Fields are stored into rec as they are read, so a failing record may leave rec partly
    // filled; the caller then discards it.
    std::vector<brokerwire::Field> fields;
    std::string error;
    if (!brokerwire::scanFields(payload, fields, error)) return "record: " + error;
    // Field numbers must rise strictly, which rejects duplicates, out-of-order fields and, because
    // last starts at 0, field number 0.
    uint32_t last = 0;
    for (const auto& f : fields) {
        if (f.number > 11) return "record: unknown field " + std::to_string(f.number);
        if (f.number <= last)
            return "record: field " + std::to_string(f.number) + " after field " +
                   std::to_string(last);
        last = f.number;
        if (f.wireType != kRecordRules[f.number].wireType)
            return "record: field " + std::to_string(f.number) + " has wire type " +
                   std::to_string(f.wireType);
        switch (f.number) {
            case 1:
                rec.messageText = f.bytes;
                break;
            case 2:
                rec.level = brokerwire::zigzagToInt32(f.value);
                break;
            case 3:
                rec.processId = static_cast<uint32_t>(f.value);
                break;
            case 4:
                rec.threadId = static_cast<uint32_t>(f.value);
                break;
            case 5:
                rec.appName = f.bytes;
                break;
            case 6:
                rec.timeStamp = brokerwire::bitsToDouble(f.value);
                break;
            case 7:
                rec.dataFormat = brokerwire::zigzagToInt32(f.value);
                break;
            case 8:
                rec.data = std::string(f.bytes);
                break;
            case 9:
                rec.logClass = f.bytes;
                break;
            case 10:
                rec.clientId = brokerwire::bitsToDouble(f.value);
                break;
            case 11:
                rec.messageData = std::string(f.bytes);
                break;
        }
        // Fields 8 and 11 may be absent, but when present they must carry at least one byte.
        if ((f.number == 8 || f.number == 11) && f.bytes.empty())
            return "record: empty bytes field " + std::to_string(f.number) + " written";
    }
    std::vector<bool> seen(12, false);
    for (const auto& f : fields) seen[f.number] = true;
    for (uint32_t n = 1; n <= 11; ++n)
        if (kRecordRules[n].required && !seen[n])
            return "record: field " + std::to_string(n) + " missing";
    return {};
}

}  // namespace

FakeLogBroker::FakeLogBroker(uint16_t port, BrokerHeartbeat heartbeat)
    : sockets_(std::make_unique<Sockets>()) {
    auto& router = sockets_->router;
    // Closing the socket does not wait for undelivered messages.
    router.set(::zmq::sockopt::linger, 0);
    // Heartbeats are set only when an interval is given.
    if (heartbeat.intervalMs > 0) {
        router.set(::zmq::sockopt::heartbeat_ivl, heartbeat.intervalMs);
        router.set(::zmq::sockopt::heartbeat_ttl, heartbeat.ttlMs);
        router.set(::zmq::sockopt::heartbeat_timeout, heartbeat.timeoutMs);
    }
    // With this option, a send to an unknown identity raises an error instead of being dropped
    // silently, and run records that error as a violation.
    router.set(::zmq::sockopt::router_mandatory, 1);
    router.set(::zmq::sockopt::rcvhwm, 200000);
    router.set(::zmq::sockopt::sndhwm, 200000);
    router.bind("tcp://127.0.0.1:" + (port ? std::to_string(port) : std::string("*")));
    const std::string bound = router.get(::zmq::sockopt::last_endpoint);
    port_ = static_cast<uint16_t>(std::stoi(bound.substr(bound.rfind(':') + 1)));
    // Clients with IPv6 on may resolve "localhost" to ::1; listen there too when we can.
    try {
        // Any failure here is ignored, and the broker then listens on IPv4 only.
        router.set(::zmq::sockopt::ipv6, 1);
        router.bind("tcp://[::1]:" + std::to_string(port_));
    } catch (const ::zmq::error_t&) {
    }
    // The thread starts only after every option is set and every bind is done, so run never sees a
    // half-set-up socket.
    thread_ = std::thread([this] { run(); });
}

// run checks stop_ at the start of each turn, so the join waits for at most one turn of sends plus
// one poll.
FakeLogBroker::~FakeLogBroker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    thread_.join();
    // sentFrames_ is destroyed after this body runs, so the shared frames stay alive until the
    // context has closed.
    sockets_.reset();  // before the repeated frames ZeroMQ may still point at
}

std::string FakeLogBroker::endpoint() const {
    return "tcp://127.0.0.1:" + std::to_string(port_);
}

// Queues are swapped out under the lock, so sending happens without holding it. Within a turn,
// repeated messages go out before ordinary ones, whatever order they were queued in.
void FakeLogBroker::run() {
    auto& router = sockets_->router;
    ::zmq::pollitem_t item{router.handle(), 0, ZMQ_POLLIN, 0};
    for (;;) {
        std::deque<std::vector<std::string>> out;
        std::deque<Repeated> repeated;
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
            out.swap(outgoing_);
            repeated.swap(repeated_);
        }
        for (auto& r : repeated) {
            try {
                // The head starts with the routing identity. Each repeated part borrows the shared
                // string rather than copying it.
                for (const auto& frame : r.head)
                    router.send(::zmq::buffer(frame), ::zmq::send_flags::sndmore);
                for (size_t i = 0; i < r.count; ++i) {
                    // Points at the broker's one copy; nothing to free per frame.
                    ::zmq::message_t part(const_cast<char*>(r.frame->data()), r.frame->size(),
                                          nullptr);
                    router.send(part, i + 1 < r.count ? ::zmq::send_flags::sndmore
                                                      : ::zmq::send_flags::none);
                }
            } catch (const ::zmq::error_t& e) {
                // The failure is recorded against the destination identity.
                addViolation(r.head.front(), std::string("send failed: ") + e.what());
            }
        }
        for (auto& frames : out) {
            try {
                for (size_t i = 0; i < frames.size(); ++i)
                    router.send(::zmq::buffer(frames[i]), i + 1 < frames.size()
                                                              ? ::zmq::send_flags::sndmore
                                                              : ::zmq::send_flags::none);
            } catch (const ::zmq::error_t& e) {
                addViolation(frames.front(), std::string("send failed: ") + e.what());
            }
        }
        try {
            ::zmq::poll(&item, 1, kPollTime);
        } catch (const ::zmq::error_t& e) {
            // A signal for the test process (a child ending) must not end the broker.
            if (e.num() == EINTR) continue;
            // Any other poll error leaves the thread function, and an uncaught exception there
            // terminates the process.
            throw;
        }
        if (!(item.revents & ZMQ_POLLIN)) continue;
        // After a poll hit, every pending message is drained without blocking.
        while (true) {
            std::vector<std::string> frames;
            ::zmq::message_t part;
            if (!router.recv(part, ::zmq::recv_flags::dontwait)) break;
            frames.emplace_back(part.to_string());
            while (part.more()) {
                (void)router.recv(part);
                frames.emplace_back(part.to_string());
            }
            handle(std::move(frames));
        }
    }
}

// The first frame is the sender identity that ROUTER adds. The identity is registered before any
// check, so even a malformed sender counts for waitForIdentities. After it, exactly five frames
// are expected: an empty delimiter, a one-byte command, the service, the record payload and a
// check frame.
void FakeLogBroker::handle(std::vector<std::string> frames) {
    const std::string identity = frames.front();
    {
        std::lock_guard lock(mutex_);
        if (std::find(identities_.begin(), identities_.end(), identity) == identities_.end())
            identities_.push_back(identity);
        changed_.notify_all();
    }
    frames.erase(frames.begin());
    if (frames.size() != 5)
        return addViolation(identity, std::to_string(frames.size()) + " frames, expected 5");
    if (!frames[0].empty()) return addViolation(identity, "delimiter frame not empty");
    if (frames[1] != std::string(1, '\x05'))
        return addViolation(identity, "command frame is not the single byte 5");
    if (frames[2].empty()) return addViolation(identity, "empty service");
    // The check frame covers the delimiter, command, service and payload.
    const std::vector<std::string> covered(frames.begin(), frames.begin() + 4);
    if (frames[4] != brokerwire::checkFrame(covered)) return addViolation(identity, "bad check");

    FakeLogRecord rec;
    rec.identity = identity;
    rec.service = frames[2];
    rec.payload = frames[3];
    if (auto error = readRecord(rec.payload, rec); !error.empty())
        return addViolation(identity, error);

    // Callbacks are copied under the lock and called outside it, so a callback may use records()
    // or other locking methods without deadlocking.
    std::function<void(const FakeLogRecord&)> callback;
    {
        std::lock_guard lock(mutex_);
        records_.push_back(rec);
        callback = onRecord_;
    }
    changed_.notify_all();
    if (callback) callback(rec);
}

void FakeLogBroker::addViolation(const std::string& identity, const std::string& what) {
    // Routing identities may be raw bytes, so each violation text starts with the identity as
    // toHex writes it.
    const std::string text = toHex(identity, "") + ": " + what;
    std::function<void(const std::string&)> callback;
    {
        std::lock_guard lock(mutex_);
        violations_.push_back(text);
        callback = onViolation_;
    }
    changed_.notify_all();
    if (callback) callback(text);
}

std::vector<FakeLogRecord> FakeLogBroker::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<std::string> FakeLogBroker::violations() const {
    std::lock_guard lock(mutex_);
    return violations_;
}

std::vector<std::string> FakeLogBroker::identities() const {
    std::lock_guard lock(mutex_);
    return identities_;
}

// The predicate is rechecked on every notify and at the timeout. The result is true when the count
// was reached.
bool FakeLogBroker::waitForCount(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return records_.size() >= count; });
}

// checked persists across wakeups, so each record is tested once. The result is the first match in
// arrival order, or nothing on timeout. match runs with the mutex held, so it must not call the
// broker's locking methods.
std::optional<FakeLogRecord> FakeLogBroker::waitFor(
    const std::function<bool(const FakeLogRecord&)>& match,
    std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    size_t checked = 0;
    std::optional<FakeLogRecord> found;
    changed_.wait_for(lock, timeout, [&] {
        for (; checked < records_.size(); ++checked) {
            if (match(records_[checked])) {
                found = records_[checked];
                return true;
            }
        }
        return false;
    });
    return found;
}

bool FakeLogBroker::waitForIdentities(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return identities_.size() >= count; });
}

bool FakeLogBroker::waitForViolations(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return violations_.size() >= count; });
}

// Identities and queued sends are kept, so waitForIdentities counts survive a clear.
void FakeLogBroker::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
    violations_.clear();
}

void FakeLogBroker::setOnRecord(std::function<void(const FakeLogRecord&)> callback) {
    std::lock_guard lock(mutex_);
    onRecord_ = std::move(callback);
}

void FakeLogBroker::setOnViolation(std::function<void(const std::string&)> callback) {
    std::lock_guard lock(mutex_);
    onViolation_ = std::move(callback);
}

// The identity goes first so that ROUTER delivers the message to that peer.
void FakeLogBroker::enqueue(const std::string& identity, std::vector<std::string> frames) {
    frames.insert(frames.begin(), identity);
    std::lock_guard lock(mutex_);
    outgoing_.push_back(std::move(frames));
}

// The frames are the empty delimiter, the command byte, the requester and the encoded command;
// sendFrames then appends the check frame.
void FakeLogBroker::sendCommand(const std::string& identity, int32_t command, std::string args,
                                std::string requester, uint8_t commandByte) {
    sendFrames(identity, {"", std::string(1, static_cast<char>(commandByte)), std::move(requester),
                          brokerwire::commandRecord(command, args)});
}

void FakeLogBroker::sendControl(const std::string& identity, uint8_t commandByte,
                                std::vector<std::string> extra) {
    std::vector<std::string> frames{"", std::string(1, static_cast<char>(commandByte))};
    for (auto& e : extra) frames.push_back(std::move(e));
    sendFrames(identity, std::move(frames));
}

// The check is computed before the identity is added, matching how handle checks incoming frames.
void FakeLogBroker::sendFrames(const std::string& identity, std::vector<std::string> frames) {
    frames.push_back(brokerwire::checkFrame(frames));
    enqueue(identity, std::move(frames));
}

// The frames go out exactly as given after the identity, with no check frame added.
void FakeLogBroker::sendRaw(const std::string& identity, std::vector<std::string> frames) {
    enqueue(identity, std::move(frames));
}

// sentFrames_ keeps a reference so the borrowed bytes outlive every send. count copies of the
// frame follow the head in one message.
void FakeLogBroker::sendRepeatedFrame(const std::string& identity, std::vector<std::string> head,
                                      std::shared_ptr<const std::string> frame, size_t count) {
    head.insert(head.begin(), identity);
    std::lock_guard lock(mutex_);
    sentFrames_.push_back(frame);
    repeated_.push_back({std::move(head), std::move(frame), count});
}

}  // namespace kq::fakes
