#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <zmq.hpp>

namespace kq::zmq {

// One connection event of a watched socket (ZMQ_EVENT_*), as libzmq reports it.
struct SocketEvent {
    uint16_t event = 0;
    uint32_t value = 0;    // event-specific: a file descriptor, an errno, an interval
    std::string endpoint;  // the peer address the event concerns
};

// The connection events of one socket (zmq_socket_monitor over a private inproc pair), read
// without blocking on the socket's own thread. Destroy it before the watched socket.
class SocketEvents {
public:
    SocketEvents(::zmq::context_t& context, ::zmq::socket_t& watched, int events);
    ~SocketEvents();
    SocketEvents(const SocketEvents&) = delete;
    SocketEvents& operator=(const SocketEvents&) = delete;

    // For ::zmq::poll: readable while an event waits.
    ::zmq::socket_t& socket() { return pair_; }
    // The next waiting event; nothing when none waits.
    std::optional<SocketEvent> next();

private:
    ::zmq::socket_t& watched_;
    ::zmq::socket_t pair_;
};

}  // namespace kq::zmq
