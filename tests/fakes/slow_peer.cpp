/*
 * Implements SlowPeer, a loopback HTTP/1.1 server that answers slowly. An acceptor thread polls
 * the listener, and each accepted socket gets its own thread running serve. serve reads the
 * request head, logs it, takes a copy of the options under mutex_ and answers as the mode says.
 * Every wait polls the wake pipe's read end as well, so one byte written by stop() ends all waits.
 * stop joins the acceptor before reaping, so no connection can appear after the final reap.
 */
#include "fakes/slow_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "fakes/loopback_socket.h"

namespace kq::fakes {

namespace {

using namespace std::chrono_literals;

// A head that grows past this size without its blank line counts as "client left". The check comes
// before each append, so up to one 4096-byte read more may be held.
constexpr std::size_t kMaxHead = 64u * 1024u;
// After the whole reply: how long the client may take to close before the peer does.
constexpr std::chrono::milliseconds kLinger = 2000ms;

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

const char* modeName(SlowMode mode) {
    switch (mode) {
        case SlowMode::Trickle:
            return "trickle";
        case SlowMode::StallAfterHead:
            return "stall";
        case SlowMode::Silent:
            return "silent";
    }
    // This is reached only for a value outside the three enumerators.
    return "trickle";
}

// The match is exact and case-sensitive, so "Stall" gives nothing.
std::optional<SlowMode> modeNamed(std::string_view name) {
    for (SlowMode mode : {SlowMode::Trickle, SlowMode::StallAfterHead, SlowMode::Silent}) {
        if (name == modeName(mode)) return mode;
    }
    return std::nullopt;
}

// The default reply gives "HTTP/1.1 200 OK", "Content-Type: application/json", "Content-Length:
// 2", "Connection: close" and then the blank line.
std::string SlowReply::head() const {
    auto given = [this](std::string_view name) {
        return std::any_of(headers.begin(), headers.end(),
                           [&](const auto& field) { return equalsNoCase(field.first, name); });
    };
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
    // A given Content-Length is sent as it stands, even when it differs from body.size().
    if (!given("Content-Length")) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    if (!given("Connection")) text += "Connection: close\r\n";
    return text + "\r\n";
}

struct SlowPeer::Connection {
    int fd = -1;  // -1 once closed; guarded by the peer's mutex
    std::thread thread;
    std::atomic<bool> done{false};
};

SlowPeer::SlowPeer(SlowPeerOptions options) : options_(std::move(options)) {}

SlowPeer::~SlowPeer() {
    stop();
}

bool SlowPeer::start(int port) {
    // A peer that is already listening refuses a second start.
    if (listener_ >= 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // The host must be a numeric IPv4 address; a name such as "localhost" makes start fail.
    if (::inet_pton(AF_INET, options_.host.c_str(), &address.sin_addr) != 1) return false;
    if (!listenWithWake(address, listener_, wake_)) return false;
    port_ = ntohs(address.sin_port);
    // Resetting the flag lets a stopped peer start again.
    stopping_ = false;
    acceptor_ = std::thread([this] { acceptLoop(); });
    return true;
}

void SlowPeer::stop() {
    if (listener_ < 0) return;
    stopping_ = true;
    const char byte = 0;
    // The byte is never read, so the pipe stays readable and every later poll on wake_[0] returns
    // at once.
    [[maybe_unused]] const ssize_t ignored = ::write(wake_[1], &byte, 1);
    // The acceptor is joined first, so reap(true) sees the final set of connections.
    if (acceptor_.joinable()) acceptor_.join();
    reap(true);
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    listener_ = wake_[0] = wake_[1] = -1;
}

std::string SlowPeer::baseUrl() const {
    return "http://" + options_.host + ":" + std::to_string(port_);
}

void SlowPeer::setMode(SlowMode mode) {
    std::lock_guard lock(mutex_);
    options_.mode = mode;
}

void SlowPeer::setPace(std::chrono::milliseconds pace) {
    std::lock_guard lock(mutex_);
    options_.pace = pace;
}

void SlowPeer::setReply(SlowReply reply) {
    std::lock_guard lock(mutex_);
    options_.reply = std::move(reply);
}

void SlowPeer::acceptLoop() {
    while (!stopping_) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A wake takes precedence over a pending connection.
        if (stopping_ || (fds[1].revents & POLLIN)) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // reap takes mutex_ itself, so it runs before the lock below is taken.
        reap(false);  // a long-running peer keeps no finished threads
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        Connection* raw = connection.get();
        std::lock_guard lock(mutex_);
        connections_.push_back(std::move(connection));
        raw->thread = std::thread([this, raw] { serve(*raw); });
    }
}

// Ended connections are gathered under the lock and joined outside it, because serve takes mutex_
// to close its socket. Joining while holding the lock would never finish. With `all`, shutdown
// ends a live connection's blocking reads.
void SlowPeer::reap(bool all) {
    std::vector<std::unique_ptr<Connection>> ended;
    {
        std::lock_guard lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (all || (*it)->done) {
                if ((*it)->fd >= 0) ::shutdown((*it)->fd, SHUT_RDWR);
                ended.push_back(std::move(*it));
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& connection : ended) {
        if (connection->thread.joinable()) connection->thread.join();
    }
}

SlowPeer::Wait SlowPeer::pause(int fd, std::optional<std::chrono::milliseconds> bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound.value_or(0ms);
    char scratch[4096];
    for (;;) {
        int timeout = -1;
        if (bound) {
            // Rounding up keeps a leftover fraction of a millisecond from becoming 0 and ending
            // the wait early.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left <= 0ms) return Wait::Elapsed;
            timeout = static_cast<int>(left.count());
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, timeout) < 0) {
            if (errno == EINTR) continue;
            return Wait::Stopped;
        }
        if (fds[1].revents & POLLIN) return Wait::Stopped;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            // A request body, or the client's close.
            const ssize_t n = ::recv(fd, scratch, sizeof scratch, 0);
            // Data is drained and ignored. A zero-byte read means the client closed, and EINTR or
            // EAGAIN just loop again.
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return Wait::ClientLeft;
        }
    }
}

void SlowPeer::serve(Connection& connection) {
    const int fd = connection.fd;
    // Returns the ending to record, or nullptr when "sent" was already recorded.
    auto ending = [&]() -> const char* {
        auto named = [](Wait wait) { return wait == Wait::Stopped ? "stopped" : "client left"; };
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (head.size() > kMaxHead) return "client left";
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return "stopped";
            }
            if (fds[1].revents & POLLIN) return "stopped";
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return "client left";
            head.append(buffer, static_cast<std::size_t>(n));
        }
        // "GET /path?query HTTP/1.1"
        const std::string line = head.substr(0, head.find("\r\n"));
        const auto first = line.find(' ');
        // For "GET /a?b HTTP/1.1", first is 3 and second is 8, so the method is "GET" and the
        // target is "/a?b". A line without a space gives the whole line as the method and an empty
        // target.
        const auto second = line.find(' ', first == std::string::npos ? first : first + 1);
        const std::string method = line.substr(0, first);
        const std::string target =
            first == std::string::npos ? std::string() : line.substr(first + 1, second - first - 1);
        SlowPeerOptions now;
        {
            std::lock_guard lock(mutex_);
            // The copy taken here fixes this request's mode, pace and reply, whatever the setters
            // change later.
            now = options_;
        }
        // The entry is logged before answering, so it shows even while the reply is held up.
        log_.add(method + " " + target);

        switch (now.mode) {
            case SlowMode::Silent:
                return named(pause(fd, std::nullopt));
            case SlowMode::StallAfterHead: {
                const std::string replyHead = now.reply.head();
                if (!sendAll(fd, replyHead.data(), replyHead.size())) return "client left";
                return named(pause(fd, std::nullopt));
            }
            case SlowMode::Trickle:
                break;
        }
        const std::string bytes = now.reply.bytes();
        // Every byte after the first waits `pace`. The default reply is 91 bytes, so at 50 ms it
        // takes about 4.5 s.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0) {
                if (const Wait wait = pause(fd, now.pace); wait != Wait::Elapsed) {
                    return named(wait);
                }
            }
            if (!sendAll(fd, bytes.data() + i, 1)) return "client left";
        }
        // "sent" is recorded before the linger, and nothing else is recorded for this connection
        // afterwards.
        endings_.add("sent");
        // The client reads to the end and closes; closing first could reset the last bytes.
        ::shutdown(fd, SHUT_WR);
        pause(fd, kLinger);
        return nullptr;
    }();
    if (ending) endings_.add(ending);
    {
        // The socket is closed under mutex_ so that reap never shuts down a descriptor number that
        // has already been closed and reused.
        std::lock_guard lock(mutex_);
        ::close(fd);
        connection.fd = -1;
    }
    // done is set last, so reap(false) joins only threads that have finished with the socket.
    connection.done = true;
}

}  // namespace kq::fakes
