/*
 * Splits a command message body into the requester's service frame and the decoded record from the
 * second frame.
 */
#include "zorv/wire/log_command_request.h"

#include "platform/protobuf/pb_reader.h"

namespace kq::logwire {

LogCommandRequest parseLogCommandRequest(const kq::zmq::Frames& body) {
    if (body.size() < 2) throw kq::pb::DecodeError("Command message without a record frame");
    return LogCommandRequest{body[0], TxLogCommandProtocol::decode(body[1])};
}

}  // namespace kq::logwire
