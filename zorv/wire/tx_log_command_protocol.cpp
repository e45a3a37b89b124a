/*
 * Converts a log viewer command to and from protobuf bytes: Command goes as a zigzag varint in
 * field 1 and Args as bytes in field 2.
 */
#include "zorv/wire/tx_log_command_protocol.h"

#include "platform/protobuf/pb_reader.h"
#include "platform/protobuf/pb_writer.h"

std::string TxLogCommandProtocol::encode() const {
    kq::pb::Writer w;
    w.int32(1, Command);
    w.bytes(2, Args);
    return w.take();
}

TxLogCommandProtocol TxLogCommandProtocol::decode(std::string_view bytes) {
    TxLogCommandProtocol c;
    kq::pb::Reader r(bytes);
    while (r.next()) {
        switch (r.field()) {
            case 1:
                c.Command = r.int32();
                break;
            case 2:
                c.Args = r.lengthDelimited();
                break;
            // Unknown fields are skipped, not rejected; a field seen twice keeps its last value.
            default:
                r.skip();
        }
    }
    return c;
}
