#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kq::fakes {

// A loopback TCP relay in front of a server that a test can turn against its clients: it can
// reset every connection at accept (a server restarting behind a load balancer), or stop
// forwarding on the connections open now while keeping them open (a NAT that forgot them, a
// paused host), and forward again. One thread moves the bytes of every connection.
class TcpRelay {
public:
    explicit TcpRelay(int targetPort);  // listens on an ephemeral loopback port at once
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    std::string endpoint() const;  // "tcp://127.0.0.1:<port>"

    // While on, each connection is reset (RST) as soon as it is accepted.
    void setResetAtAccept(bool on);
    // The connections open now forward nothing more either way; later ones relay.
    void freezeOpen();
    // Every frozen connection forwards again.
    void thawAll();

    std::size_t accepted() const;  // connections accepted, reset ones included
    std::size_t relayed() const;   // connections relayed to the server

private:
    struct Pair;
    void run();
    void acceptOne();

    int targetPort_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    bool stopping_ = false;
    bool resetAtAccept_ = false;
    std::size_t accepted_ = 0;
    std::size_t relayed_ = 0;
    std::vector<std::unique_ptr<Pair>> pairs_;
    std::thread thread_;
};

}  // namespace kq::fakes
