#pragma once

#include <string>

#include "platform/framing/client_framing.h"
#include "zorv/wire/tx_log_command_protocol.h"

namespace kq::logwire {

// A log viewer's command as it arrives: the frames after the command byte are the requester's
// service name and one encoded command record.
struct LogCommandRequest {
    std::string requester;  // service the reply goes to; empty means the current service
    TxLogCommandProtocol command;
};

// Throws kq::pb::DecodeError when the record frame is missing or malformed; extra frames
// after the record are ignored.
LogCommandRequest parseLogCommandRequest(const kq::zmq::Frames& body);

}  // namespace kq::logwire
