#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kq::fakes {

// A loopback TCP relay in front of a plain-HTTP server that keeps the header block of each
// connection's first request exactly as the client sent it. cpp-httplib drops header fields
// whose value is empty, so a fake that must see them reads them here: the relay's connection to
// the server comes from a local port, which the server sees as the request's remote port.
class TcpTap {
public:
    TcpTap(std::string host, int targetPort);
    ~TcpTap();  // stops

    TcpTap(const TcpTap&) = delete;
    TcpTap& operator=(const TcpTap&) = delete;

    bool start(int port = 0);  // false when the port cannot be bound
    void stop();               // closes every relayed connection
    int port() const { return port_; }

    // The header block (request line to blank line) relayed from `relayPort`; empty if none.
    std::string headFrom(int relayPort) const;

private:
    void acceptLoop();
    void relay(int client);

    std::string host_;
    int targetPort_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;  // heads_, workers_, open_
    std::map<int, std::string> heads_;
    std::vector<std::thread> workers_;
    std::vector<int> open_;  // relayed sockets, shut down by stop()
};

}  // namespace kq::fakes
