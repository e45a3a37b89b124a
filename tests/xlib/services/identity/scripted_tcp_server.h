#pragma once

#include <atomic>
#include <functional>
#include <thread>

// A loopback TCP server for replies that an HTTP server library will not produce: a reply that
// never comes, or one that trickles in. It takes one connection at a time, reads the request
// head and hands the socket to the script.
class ScriptedTcpServer {
public:
    // `stopping` turns true when the server goes; scripts must return soon after.
    using Script = std::function<void(int fd, const std::atomic<bool>& stopping)>;

    explicit ScriptedTcpServer(Script script);  // throws std::runtime_error when it cannot listen
    ~ScriptedTcpServer();
    ScriptedTcpServer(const ScriptedTcpServer&) = delete;
    ScriptedTcpServer& operator=(const ScriptedTcpServer&) = delete;

    int port() const { return port_; }

    // Script parts.
    static void sendAll(int fd, const char* data, std::size_t size);
    // Waits until the peer closes or the server stops, at most `boundMs`.
    static void waitForClose(int fd, const std::atomic<bool>& stopping, int boundMs = 30000);

private:
    void run();

    Script script_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// A loopback port where nothing listens.
int deadLoopbackPort();
