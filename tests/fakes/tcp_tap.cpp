/*
 * Relays each loopback TCP connection to a target server on its own thread and records the header
 * block of the first request on each connection. start() binds a listener with a wake pipe and
 * runs acceptLoop(), which hands each accepted client to a new relay() thread. relay() connects to
 * the server and uses its local port as the key under which headFrom() later finds the head.
 * stop() wakes and joins the acceptor, shuts down every socket in open_ so the workers return, and
 * joins them; mutex_ guards heads_, workers_ and open_ across these threads.
 */
#include "fakes/tcp_tap.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "fakes/loopback_socket.h"

namespace kq::fakes {

namespace {

constexpr std::size_t kMaxHead = 64u * 1024u;
// Once full, the entry with the lowest port is dropped, not the oldest one.
constexpr std::size_t kMaxHeads = 10000;

sockaddr_in loopbackAddress(const std::string& host, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    return address;
}

}  // namespace

TcpTap::TcpTap(std::string host, int targetPort)
    : host_(std::move(host)), targetPort_(targetPort) {}

TcpTap::~TcpTap() {
    stop();
}

bool TcpTap::start(int port) {
    // A second start() while listening fails; after stop() resets the descriptors, start() can run
    // again.
    if (listener_ >= 0) return false;
    sockaddr_in address = loopbackAddress(host_, port);
    if (!listenWithWake(address, listener_, wake_)) return false;
    port_ = ntohs(address.sin_port);
    stopping_ = false;
    acceptor_ = std::thread([this] { acceptLoop(); });
    return true;
}

void TcpTap::stop() {
    if (listener_ < 0) return;
    stopping_ = true;
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(wake_[1], &byte, 1);
    // The acceptor is joined first, so no worker is added to workers_ after the swap below.
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        // Shutting the sockets down makes a worker's poll and recv return at once instead of
        // waiting out its 200 ms poll.
        for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
        workers.swap(workers_);
    }
    // Joined outside the lock, because each worker takes mutex_ at its end and would block
    // forever.
    for (auto& worker : workers) worker.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    // Reset so a repeated stop() or the destructor returns at once.
    listener_ = wake_[0] = wake_[1] = -1;
}

std::string TcpTap::headFrom(int relayPort) const {
    std::lock_guard lock(mutex_);
    const auto it = heads_.find(relayPort);
    return it == heads_.end() ? std::string() : it->second;
}

void TcpTap::acceptLoop() {
    while (!stopping_) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // Blocks with no timeout; only a connection or the wake byte from stop() ends the wait.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (stopping_ || (fds[1].revents & POLLIN)) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::lock_guard lock(mutex_);
        // Recorded before the worker starts, so stop() can shut the client down even before
        // relay() runs.
        open_.push_back(client);
        workers_.emplace_back([this, client] { relay(client); });
    }
}

void TcpTap::relay(int client) {
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target = loopbackAddress(host_, targetPort_);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    const bool connected =
        server >= 0 &&
        ::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0 &&
        ::getsockname(server, reinterpret_cast<sockaddr*>(&local), &length) == 0;
    if (connected) {
        {
            std::lock_guard lock(mutex_);
            open_.push_back(server);
        }
        const int relayPort = ntohs(local.sin_port);
        std::string head;
        bool headDone = false;
        char buffer[16384];
        bool clientOpen = true;
        while (!stopping_) {
            pollfd fds[2] = {{client, static_cast<short>(clientOpen ? POLLIN : 0), 0},
                             {server, POLLIN, 0}};
            if (::poll(fds, 2, 200) < 0 && errno != EINTR) break;
            if (clientOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    // The client's end of stream is passed on as a half-close, so the server's
                    // reply can still come back.
                    clientOpen = false;
                    ::shutdown(server, SHUT_WR);
                } else {
                    // The head is collected only from the first bytes, so later requests on a
                    // kept-alive connection are never recorded.
                    if (!headDone && head.size() < kMaxHead) {
                        head.append(buffer, static_cast<std::size_t>(n));
                        const auto end = head.find("\r\n\r\n");
                        if (end != std::string::npos || head.size() >= kMaxHead) {
                            headDone = true;
                            // Only the bytes through the blank line are kept; a head that hits the
                            // 64 KiB cap with no blank line is stored as it stands.
                            if (end != std::string::npos) head.resize(end + 4);
                            std::lock_guard lock(mutex_);
                            if (heads_.size() >= kMaxHeads) heads_.erase(heads_.begin());
                            heads_[relayPort] = head;
                        }
                    }
                    // Every chunk is forwarded unchanged whether or not it went into the head.
                    if (!sendAll(server, buffer, static_cast<std::size_t>(n))) break;
                }
            }
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
                // The server's end of stream or a failed send to the client ends the relay.
                if (n <= 0 || !sendAll(client, buffer, static_cast<std::size_t>(n))) break;
            }
        }
    }
    std::lock_guard lock(mutex_);
    for (int fd : {client, server}) {
        if (fd < 0) continue;
        // Taken out of open_ under the lock before closing, so stop() never shuts down a
        // descriptor number that close has freed for reuse.
        open_.erase(std::remove(open_.begin(), open_.end(), fd), open_.end());
        ::close(fd);
    }
}

}  // namespace kq::fakes
