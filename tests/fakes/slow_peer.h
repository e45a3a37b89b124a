#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "fakes/http_request_log.h"

namespace kq::fakes {

// How a SlowPeer answers each request, once it has read the request's head.
enum class SlowMode {
    Trickle,         // the whole reply, head and body, one byte at a time, `pace` apart
    StallAfterHead,  // the head at once (its Content-Length announcing the body), then nothing
    Silent,          // nothing at all
};

// "trickle", "stall", "silent"; and back (nothing for another name).
const char* modeName(SlowMode mode);
std::optional<SlowMode> modeNamed(std::string_view name);

// The reply a SlowPeer sends or begins: a complete, valid HTTP/1.1 reply.
struct SlowReply {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers = {
        {"Content-Type", "application/json"}};
    std::string body = "{}";

    // Status line and fields, then Content-Length and "Connection: close" (unless a field of
    // that name is given), then the blank line.
    std::string head() const;
    std::string bytes() const { return head() + body; }
};

struct SlowPeerOptions {
    SlowMode mode = SlowMode::Trickle;
    std::chrono::milliseconds pace{50};  // Trickle: the pause before each further byte
    SlowReply reply{};
    std::string host = "127.0.0.1";
};

// A loopback HTTP/1.1 peer that is slow rather than broken: it reads each request's head (and
// whatever body follows), then answers as its mode says, one request per connection. It keeps
// a connection open for as long as its mode wants, and notices a client that gives up. Mode,
// pace and reply may change while it runs; each request takes them as they are when its head
// has arrived. stop() cuts every wait short, so it ends at once however slow the peer is.
class SlowPeer {
public:
    explicit SlowPeer(SlowPeerOptions options = {});
    ~SlowPeer();  // stops

    SlowPeer(const SlowPeer&) = delete;
    SlowPeer& operator=(const SlowPeer&) = delete;

    bool start(int port = 0);  // 0: an ephemeral port; false when the port cannot be bound
    void stop();               // closes every connection; a later start listens again
    int port() const { return port_; }
    std::string baseUrl() const;  // "http://127.0.0.1:<port>", no trailing slash

    void setMode(SlowMode mode);
    void setPace(std::chrono::milliseconds pace);
    void setReply(SlowReply reply);

    // One entry per request whose head arrived: "GET /path?query".
    HttpRequestLog& log() { return log_; }
    // One entry per connection as it ends: "sent" (the whole reply went out), "client left"
    // (the client closed first) or "stopped" (stop() ended it).
    HttpRequestLog& endings() { return endings_; }

private:
    struct Connection;
    enum class Wait { Elapsed, ClientLeft, Stopped };

    void acceptLoop();
    void serve(Connection& connection);
    // Waits up to `bound` (forever when nothing), draining what the client sends meanwhile.
    Wait pause(int fd, std::optional<std::chrono::milliseconds> bound);
    void reap(bool all);

    SlowPeerOptions options_;
    mutable std::mutex mutex_;  // options_ after start, connections_
    int listener_ = -1;
    int wake_[2] = {-1, -1};  // a byte in it wakes every wait for good: the peer is stopping
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::vector<std::unique_ptr<Connection>> connections_;
    HttpRequestLog log_;
    HttpRequestLog endings_;
};

}  // namespace kq::fakes
