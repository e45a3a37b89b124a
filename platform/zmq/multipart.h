#pragma once

#include <cstddef>
#include <zmq.hpp>

#include "platform/framing/client_framing.h"

namespace kq::zmq {

enum class SendResult { Sent, WouldBlock };

// Sends all frames as one message ("more" on all but the last). With `dontWait` a full queue
// answers WouldBlock before any frame left; once the first frame is accepted ZeroMQ takes the
// rest, so a message never goes out in part. Other ZeroMQ errors throw ::zmq::error_t.
SendResult sendMultipart(::zmq::socket_t& socket, const Frames& frames, bool dontWait);

struct ReceiveLimits {
    size_t maxFrames = 64;
    size_t maxBytes = 16 * 1024 * 1024;
};

enum class RecvResult { Received, WouldBlock, TooLarge };

// Receives one whole message into `out`. A message beyond the limits is read to its end and
// answered TooLarge with `out` empty, so the next receive starts on a message boundary.
RecvResult recvMultipart(::zmq::socket_t& socket, Frames& out, bool dontWait,
                         const ReceiveLimits& limits = {});

}  // namespace kq::zmq
