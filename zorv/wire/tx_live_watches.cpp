/*
 * Encodes and decodes the live-watches reply as protobuf. Each watch is a nested message holding
 * its name, value and alignment, and the list repeats field 1 with one such message per watch, in
 * order.
 */
#include "zorv/wire/tx_live_watches.h"

#include "platform/protobuf/pb_reader.h"
#include "platform/protobuf/pb_writer.h"

std::string TxLiveWatch::encode() const {
    kq::pb::Writer w;
    w.string(1, Name);
    w.string(2, Value);
    w.enumeration(3, static_cast<uint32_t>(ValueAlign));
    return w.take();
}

TxLiveWatch TxLiveWatch::decode(std::string_view bytes) {
    TxLiveWatch watch;
    kq::pb::Reader r(bytes);
    // Unknown fields are skipped, so a record that has extra fields still decodes. Fields that are
    // absent keep their default values.
    while (r.next()) {
        switch (r.field()) {
            case 1:
                watch.Name = r.lengthDelimited();
                break;
            case 2:
                watch.Value = r.lengthDelimited();
                break;
            case 3:
                watch.ValueAlign = static_cast<TxWatchAlign>(r.enumeration());
                break;
            default:
                r.skip();
        }
    }
    return watch;
}

std::string TxLogLiveWatchesProtocol::encode() const {
    kq::pb::Writer w;
    for (const auto& watch : Watches) w.message(1, watch.encode());
    return w.take();
}

TxLogLiveWatchesProtocol TxLogLiveWatchesProtocol::decode(std::string_view bytes) {
    TxLogLiveWatchesProtocol p;
    kq::pb::Reader r(bytes);
    while (r.next()) {
        // Each field-1 entry is decoded on its own, so the watches come back in the order encode
        // wrote them, and duplicates are kept.
        if (r.field() == 1)
            p.Watches.push_back(TxLiveWatch::decode(r.lengthDelimited()));
        else
            r.skip();
    }
    return p;
}
