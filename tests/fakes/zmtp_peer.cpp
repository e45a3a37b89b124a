/*
 * A loopback TCP peer for tests that sends a fixed opening to each connection it accepts, then
 * either reads and drops input, floods repeated PING commands, or closes the connection. The
 * constructor builds the flood buffer, opens the listener and a wake pipe, and only then starts
 * the thread that runs run(). The destructor sets stopping_ and writes to the pipe so that poll
 * returns early. The two counters are shared with callers under mutex_, and changed_ wakes
 * waitForAccepted after each accept.
 */
#include "fakes/zmtp_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "fakes/loopback_socket.h"

namespace kq::fakes {

namespace zmtpbytes {

namespace {

// Builds a short command frame: the 0x04 flag byte, a one-byte size, then the name's length, the
// name and the data. The body must stay under 256 bytes. For example, ping(0, "flood") has 7 bytes
// of data and a 12-byte body, so the frame is 14 bytes.
std::string command(const std::string& name, const std::string& data) {
    std::string body(1, static_cast<char>(name.size()));
    body += name + data;
    std::string out{'\x04', static_cast<char>(body.size())};  // short commands only
    return out + body;
}

// The TTL goes out big-endian in two bytes and only its low 16 bits are kept, so 30 becomes 00 1E.
std::string ping(unsigned ttlDeciseconds, const std::string& context) {
    std::string data{static_cast<char>(ttlDeciseconds >> 8),
                     static_cast<char>(ttlDeciseconds & 0xFF)};
    return command("PING", data + context);
}

}  // namespace

// Bytes 0 and 9 frame the ZMTP 3 signature, bytes 10 and 11 hold the major and minor version, and
// the mechanism name starts at byte 12. Every other byte stays zero.
std::string greeting() {
    std::string bytes(64, '\0');
    bytes[0] = '\xFF';
    bytes[8] = '\x01';
    bytes[9] = '\x7F';
    bytes[10] = '\x03';  // version 3.1, as libzmq 4.3 sends it
    bytes[11] = '\x01';
    bytes.replace(12, 4, "NULL");
    return bytes;
}

// One property: an 11-byte name "Socket-Type", then a four-byte big-endian value length of which
// only the last byte is set, so the type must be under 256 bytes. With "ROUTER" the property is 22
// bytes and the whole command is 30.
std::string ready(const std::string& socketType) {
    std::string property = std::string(1, '\x0B') + "Socket-Type";
    property += std::string(3, '\0') + static_cast<char>(socketType.size()) + socketType;
    return command("READY", property);
}

}  // namespace zmtpbytes

// Owns its socket and closes it when destroyed. floodAt wraps back to zero at the end of flood_.
struct ZmtpPeer::Connection {
    int fd = -1;
    std::size_t floodAt = 0;  // where in the flood the next send starts
    ~Connection() { ::close(fd); }
};

// The loop adds 14-byte PINGs until the buffer reaches 64 KiB: 4682 of them, 65548 bytes. port_ is
// read back from address once listenWithWake has returned.
ZmtpPeer::ZmtpPeer(std::string opening, After after) : opening_(std::move(opening)), after_(after) {
    while (flood_.size() < 64 * 1024) flood_ += zmtpbytes::ping(0, "flood");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!listenWithWake(address, listener_, wake_)) throw std::runtime_error("peer: no listener");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

// stopping_ is set under the lock before the pipe write, so the thread either sees it at the top
// of its loop or is woken out of poll. Joining comes before the descriptors are closed so that run
// never polls a closed one.
ZmtpPeer::~ZmtpPeer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(wake_[1], &byte, 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::string ZmtpPeer::endpoint() const {
    return "tcp://127.0.0.1:" + std::to_string(port_);
}

std::size_t ZmtpPeer::accepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

std::size_t ZmtpPeer::sentBytes() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

// Returns at once if count is already reached, and false if the timeout passes first.
bool ZmtpPeer::waitForAccepted(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return accepted_ >= count; });
}

// Each round polls fds[0] for the listener, fds[1] for the wake pipe, and then one entry per
// connection in the same order, so fds[i + 2] belongs to connections[i]. The wake byte is never
// read, so after a stop every later poll returns at once.
void ZmtpPeer::run() {
    std::vector<std::unique_ptr<Connection>> connections;
    const bool flooding = after_ == After::FloodPings;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        std::vector<pollfd> fds{{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        for (auto& c : connections)
            fds.push_back({c->fd, static_cast<short>(flooding ? POLLOUT : POLLIN), 0});
        // A 200 ms timeout bounds how long a stop can go unseen. Any poll failure other than EINTR
        // ends the thread.
        if (::poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) return;
        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                auto c = std::make_unique<Connection>();
                c->fd = fd;
                // The opening is sent while the socket is still blocking. Only after that is the
                // socket made non-blocking for the flood or drain.
                sendAll(fd, opening_.data(), opening_.size());
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
                // With After::Close the connection is not kept, so its destructor closes the
                // socket at the end of this block, after the opening was sent.
                if (after_ != After::Close) connections.push_back(std::move(c));
                std::lock_guard lock(mutex_);
                ++accepted_;
                sent_ += opening_.size();
                changed_.notify_all();
            }
        }
        // Only connections that existed when fds was built are visited. One accepted in this round
        // has no fds entry and waits for the next poll.
        for (std::size_t i = 0; i + 2 < fds.size(); ++i) {
            auto& c = *connections[i];
            const auto events = fds[i + 2].revents;
            if (!events) continue;
            bool ended = (events & (POLLERR | POLLHUP)) != 0;
            if (!ended && flooding) {
                const ssize_t n = ::send(c.fd, flood_.data() + c.floodAt, flood_.size() - c.floodAt,
                                         MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n > 0) {
                    // Partial sends resume at the offset reached. With floodAt at 65000 and 548
                    // bytes sent, it wraps to 0.
                    c.floodAt = (c.floodAt + static_cast<std::size_t>(n)) % flood_.size();
                    std::lock_guard lock(mutex_);
                    sent_ += static_cast<std::size_t>(n);
                }
                // EAGAIN and EINTR keep the connection. Any other error ends it.
                ended = n < 0 && errno != EAGAIN && errno != EINTR;
            } else if (!ended) {
                char drop[4096];
                const ssize_t n = ::recv(c.fd, drop, sizeof drop, MSG_DONTWAIT);
                // A read of 0 means the peer closed.
                ended = n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
            }
            // The slot is nulled rather than erased so that the indices still match fds. The erase
            // below removes the nulls after the loop.
            if (ended) connections[i].reset();
        }
        std::erase(connections, nullptr);
    }
}

}  // namespace kq::fakes
