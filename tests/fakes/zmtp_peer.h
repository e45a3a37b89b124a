#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kq::fakes {

// The bytes of ZeroMQ's wire protocol (ZMTP 3.0, NULL security) a peer opens with, written
// here apart from the client's framing so that a fault shared by both cannot hide.
namespace zmtpbytes {
std::string greeting();                            // 64 bytes, as libzmq sends them
std::string ready(const std::string& socketType);  // READY with "Socket-Type"
}  // namespace zmtpbytes

// A loopback peer that speaks the first bytes of the wire protocol and then misbehaves in one
// of a few fixed ways that libzmq's own sockets never would: each connection it accepts gets
// `opening` (a half greeting, a greeting without READY, a READY of the wrong socket type ...),
// then nothing more while its input is read and dropped, PINGs without end while nothing is
// read, or the end of the connection. Plain sockets, one thread.
class ZmtpPeer {
public:
    enum class After { Silent, FloodPings, Close };
    ZmtpPeer(std::string opening, After after);
    ~ZmtpPeer();
    ZmtpPeer(const ZmtpPeer&) = delete;
    ZmtpPeer& operator=(const ZmtpPeer&) = delete;

    std::string endpoint() const;  // "tcp://127.0.0.1:<port>"
    std::size_t accepted() const;
    std::size_t sentBytes() const;  // of every connection, the opening included
    bool waitForAccepted(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    struct Connection;
    void run();

    std::string opening_;
    After after_;
    std::string flood_;  // PINGs, sent over and over
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    std::size_t accepted_ = 0;
    std::size_t sent_ = 0;
    std::thread thread_;
};

}  // namespace kq::fakes
