/*
 * Runs a loopback TCP server on its own thread and hands each accepted connection to a script once
 * the whole request head has arrived. The constructor binds a port the kernel picks and starts
 * run(). The destructor sets stopping_, joins the thread and only then closes the listening
 * socket, so the thread never polls a closed descriptor. The script gets the same stopping_ flag,
 * which is how a long script learns that it must return. sendAll and waitForClose are pieces for
 * scripts, and deadLoopbackPort yields a port that was bound once but never listened on.
 */
#include "scripted_tcp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace {

// Port 0 makes the kernel choose a free port, which getsockname reads back into `port`. listen is
// called only when `listening` is set. On any failure the socket is closed before throwing, so no
// descriptor leaks.
int listenOnLoopback(int& port, bool listening) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        (listening && ::listen(fd, 8) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot listen on loopback");
    }
    port = ntohs(addr.sin_port);
    return fd;
}

// Returns false on time-out or poll error. A hung-up or failed descriptor also counts as readable,
// and the recv that follows then returns 0 or less.
bool readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

}  // namespace

ScriptedTcpServer::ScriptedTcpServer(Script script) : script_(std::move(script)) {
    listenFd_ = listenOnLoopback(port_, true);
    thread_ = std::thread([this] { run(); });
}

ScriptedTcpServer::~ScriptedTcpServer() {
    stopping_ = true;
    thread_.join();
    ::close(listenFd_);
}

void ScriptedTcpServer::run() {
    while (!stopping_) {
        // Polling in 20 ms slices instead of blocking in accept lets the loop see stopping_ within
        // about that long.
        if (!readable(listenFd_, 20)) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::string head;
        char buf[1024];
        // Reads until the blank line that ends the head. A peer that closes or fails first breaks
        // out of the loop.
        while (!stopping_ && head.find("\r\n\r\n") == std::string::npos) {
            if (!readable(fd, 20)) continue;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            head.append(buf, static_cast<std::size_t>(n));
        }
        // A connection that closed before its head was complete is closed without running the
        // script.
        if (head.find("\r\n\r\n") != std::string::npos) script_(fd, stopping_);
        ::close(fd);
    }
}

void ScriptedTcpServer::sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return;  // the client went; the test sees its own outcome
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Any bytes the peer sends are read and dropped. It returns at once when recv reports close or
// error.
void ScriptedTcpServer::waitForClose(int fd, const std::atomic<bool>& stopping, int boundMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    char buf[256];
    while (!stopping && std::chrono::steady_clock::now() < end) {
        if (!readable(fd, 20)) continue;
        if (::recv(fd, buf, sizeof buf, 0) <= 0) return;
    }
}

int deadLoopbackPort() {
    int port = 0;
    ::close(listenOnLoopback(port, false));
    return port;
}
