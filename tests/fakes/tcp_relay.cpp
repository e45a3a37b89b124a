/*
 * Relays loopback TCP connections to a target port on a single thread, while a test flips switches
 * on it from another thread. The constructor opens the listener and a wake pipe and starts run().
 * run() polls the listener, the pipe and both sockets of every unfrozen Pair, accepting through
 * acceptOne() and moving bytes in each direction with pump(). mutex_ guards pairs_, the flags and
 * the counters; a Pair's buffers are touched only by the relay thread. A byte on the wake pipe
 * makes poll return, so stopping or thawing is seen at once instead of after the 200 ms timeout.
 */
#include "fakes/tcp_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "fakes/loopback_socket.h"

namespace kq::fakes {

namespace {

// Largest chunk read from one side in a single pump.
constexpr std::size_t kBufferBytes = 64 * 1024;

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

void setNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Moves what `from` has into `buffer` and what `buffer` holds into `to`; false once either
// side ended.
bool pump(int from, int to, std::string& buffer) {
    // A new read happens only once the previous chunk is fully sent, so at most one chunk per
    // direction waits in user space.
    if (buffer.empty()) {
        char bytes[kBufferBytes];
        const ssize_t n = ::recv(from, bytes, sizeof bytes, MSG_DONTWAIT);
        if (n == 0) return false;
        // "Nothing yet" or an interruption keeps the pair; any other error, like end of stream,
        // ends it.
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        buffer.assign(bytes, static_cast<std::size_t>(n));
    }
    const ssize_t sent = ::send(to, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    // A partial send leaves the rest at the front of the buffer for the next POLLOUT.
    buffer.erase(0, static_cast<std::size_t>(sent));
    return true;
}

// A side is read only while what it sent before has gone on, and written while bytes wait.
short events(const std::string& fromIt, const std::string& toIt) {
    // The client socket is polled with (toServer, toClient) and the server socket with those
    // swapped, so a full buffer stops reading from its source.
    return static_cast<short>((fromIt.empty() ? POLLIN : 0) | (toIt.empty() ? 0 : POLLOUT));
}

}  // namespace

struct TcpRelay::Pair {
    int client = -1;
    int server = -1;
    // A frozen pair is left out of poll, so its bytes wait in kernel buffers while both sockets
    // stay open.
    bool frozen = false;
    std::string toServer, toClient;
    // Erasing a pair closes both sockets, which each end sees as the connection ending.
    ~Pair() {
        ::close(client);
        ::close(server);
    }
};

TcpRelay::TcpRelay(int targetPort) : targetPort_(targetPort) {
    sockaddr_in address = loopback(0);
    if (!listenWithWake(address, listener_, wake_)) throw std::runtime_error("relay: no listener");
    port_ = ntohs(address.sin_port);
    // Started last, because run() uses listener_, wake_ and mutex_ at once.
    thread_ = std::thread([this] { run(); });
}

TcpRelay::~TcpRelay() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    const char byte = 0;
    // Wakes the poll so the thread sees stopping_ now; pairs_ is cleared only after the join, so
    // no socket closes under the running loop.
    [[maybe_unused]] const ssize_t ignored = ::write(wake_[1], &byte, 1);
    thread_.join();
    pairs_.clear();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::string TcpRelay::endpoint() const {
    return "tcp://127.0.0.1:" + std::to_string(port_);
}

void TcpRelay::setResetAtAccept(bool on) {
    std::lock_guard lock(mutex_);
    resetAtAccept_ = on;
}

void TcpRelay::freezeOpen() {
    std::lock_guard lock(mutex_);
    // Takes effect when run() rebuilds its poll list on its next pass.
    for (auto& pair : pairs_) pair->frozen = true;
}

void TcpRelay::thawAll() {
    {
        std::lock_guard lock(mutex_);
        for (auto& pair : pairs_) pair->frozen = false;
    }
    const char byte = 0;
    // Wakes the poll so the thawed pairs are polled without waiting for the 200 ms timeout.
    [[maybe_unused]] const ssize_t ignored = ::write(wake_[1], &byte, 1);
}

std::size_t TcpRelay::accepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

std::size_t TcpRelay::relayed() const {
    std::lock_guard lock(mutex_);
    return relayed_;
}

void TcpRelay::acceptOne() {
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    bool reset = false;
    {
        std::lock_guard lock(mutex_);
        ++accepted_;
        reset = resetAtAccept_;
    }
    // Counted in accepted_ but never in relayed_.
    if (reset) {
        const linger abort{1, 0};  // close sends RST
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(client);
        return;
    }
    auto pair = std::make_unique<Pair>();
    pair->client = client;
    pair->server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in target = loopback(targetPort_);
    if (pair->server < 0 ||
        ::connect(pair->server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0)
        return;  // the client sees its connection end
    // The sockets become non-blocking only after the connect, so the connect itself waits until
    // done.
    setNonBlocking(client);
    setNonBlocking(pair->server);
    std::lock_guard lock(mutex_);
    ++relayed_;
    pairs_.push_back(std::move(pair));
}

void TcpRelay::run() {
    for (;;) {
        // Slots 0 and 1 are the listener and the wake pipe; pair i is polled at slots 2+2i
        // (client) and 3+2i (server).
        std::vector<pollfd> fds{{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // Raw pointers stay valid through the pass: only this thread erases pairs, and acceptOne
        // only appends.
        std::vector<Pair*> live;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            for (auto& pair : pairs_) {
                if (pair->frozen) continue;
                live.push_back(pair.get());
                fds.push_back({pair->client, events(pair->toServer, pair->toClient), 0});
                fds.push_back({pair->server, events(pair->toClient, pair->toServer), 0});
            }
        }
        if (::poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) return;
        if (fds[1].revents & POLLIN) {
            char drain[64];
            [[maybe_unused]] const ssize_t ignored = ::read(wake_[0], drain, sizeof drain);
        }
        if (fds[0].revents & POLLIN) acceptOne();
        std::vector<Pair*> ended;
        for (std::size_t i = 0; i < live.size(); ++i) {
            // Both directions are pumped when either socket has an event; a direction with nothing
            // ready just sees EAGAIN.
            if (!fds[2 + 2 * i].revents && !fds[3 + 2 * i].revents) continue;
            Pair* pair = live[i];
            if (!pump(pair->client, pair->server, pair->toServer) ||
                !pump(pair->server, pair->client, pair->toClient))
                ended.push_back(pair);
        }
        if (ended.empty()) continue;
        std::lock_guard lock(mutex_);
        std::erase_if(pairs_, [&](const std::unique_ptr<Pair>& pair) {
            return std::find(ended.begin(), ended.end(), pair.get()) != ended.end();
        });
    }
}

}  // namespace kq::fakes
