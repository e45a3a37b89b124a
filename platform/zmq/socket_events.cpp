#include "platform/zmq/socket_events.h"

#include <atomic>
#include <cstring>

namespace kq::zmq {

namespace {

// Each watch needs an inproc name of its own within the context.
std::string nextAddress() {
    static std::atomic<uint64_t> counter{0};
    return "inproc://kq-socket-events-" + std::to_string(counter.fetch_add(1));
}

}  // namespace

SocketEvents::SocketEvents(::zmq::context_t& context, ::zmq::socket_t& watched, int events)
    : watched_(watched), pair_(context, ::zmq::socket_type::pair) {
    const std::string address = nextAddress();
    if (zmq_socket_monitor(watched_.handle(), address.c_str(), events) != 0) throw ::zmq::error_t();
    pair_.set(::zmq::sockopt::linger, 0);
    pair_.connect(address);
}

SocketEvents::~SocketEvents() {
    zmq_socket_monitor(watched_.handle(), nullptr, 0);
}

std::optional<SocketEvent> SocketEvents::next() {
    // Two frames: 2 bytes event and 4 bytes value (host order), then the endpoint.
    ::zmq::message_t head;
    if (!pair_.recv(head, ::zmq::recv_flags::dontwait)) return std::nullopt;
    SocketEvent event;
    if (head.size() >= 6) {
        std::memcpy(&event.event, head.data(), 2);
        std::memcpy(&event.value, head.data<char>() + 2, 4);
    }
    for (bool more = head.more(); more;) {
        ::zmq::message_t part;
        if (!pair_.recv(part)) break;
        event.endpoint = part.to_string();
        more = part.more();
    }
    return event;
}

}  // namespace kq::zmq
