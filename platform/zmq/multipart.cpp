/*
 * Sends and receives whole ZeroMQ multipart messages as Frames, keeping message boundaries on
 * every failure path.
 */
#include "platform/zmq/multipart.h"

namespace kq::zmq {

SendResult sendMultipart(::zmq::socket_t& socket, const Frames& frames, bool dontWait) {
    // An empty Frames sends nothing and still answers Sent.
    for (size_t i = 0; i < frames.size(); ++i) {
        auto flags = i + 1 < frames.size() ? ::zmq::send_flags::sndmore : ::zmq::send_flags::none;
        if (dontWait && i == 0) flags = flags | ::zmq::send_flags::dontwait;
        if (!socket.send(::zmq::const_buffer(frames[i].data(), frames[i].size()), flags))
            return SendResult::WouldBlock;  // only the first frame can be refused
    }
    return SendResult::Sent;
}

RecvResult recvMultipart(::zmq::socket_t& socket, Frames& out, bool dontWait,
                         const ReceiveLimits& limits) {
    out.clear();
    size_t total = 0;
    bool tooLarge = false;
    ::zmq::message_t part;
    bool first = true;
    do {
        const auto flags =
            first && dontWait ? ::zmq::recv_flags::dontwait : ::zmq::recv_flags::none;
        // Only the first receive can be non-blocking, so WouldBlock means none of the message was
        // taken yet. Later parts block until they arrive.
        if (!socket.recv(part, flags)) return RecvResult::WouldBlock;
        first = false;
        total += part.size();
        // The flag stays set once raised. Later parts are still received but not kept: with
        // maxFrames 64, the 65th part sets it, and the loop drains until more() is false.
        if (out.size() >= limits.maxFrames || total > limits.maxBytes) tooLarge = true;
        if (!tooLarge) out.emplace_back(part.data<char>(), part.size());
    } while (part.more());
    if (tooLarge) {
        out.clear();
        return RecvResult::TooLarge;
    }
    return RecvResult::Received;
}

}  // namespace kq::zmq
