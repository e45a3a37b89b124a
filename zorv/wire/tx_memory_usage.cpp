/*
 * Encodes the memory usage reply and the handle list argument to protobuf bytes and back. A nested
 * message is encoded to bytes first and then written as a length-delimited field; decoding hands
 * each such field to the nested type's decode. Repeated fields are written, and read back, in
 * vector order.
 */
#include "zorv/wire/tx_memory_usage.h"

#include "platform/protobuf/pb_reader.h"
#include "platform/protobuf/pb_writer.h"

std::string TxHandleArray::encode() const {
    kq::pb::Writer w;
    // All handles go into a single length-delimited field of varints.
    w.packedUInt64(1, Handles);
    return w.take();
}

TxHandleArray TxHandleArray::decode(std::string_view bytes) {
    TxHandleArray a;
    kq::pb::Reader r(bytes);
    while (r.next()) {
        if (r.field() == 1)
            r.packedUInt64(a.Handles);
        else
            r.skip();
    }
    return a;
}

std::string TInstance::encode() const {
    kq::pb::Writer w;
    w.string(1, Caption);
    return w.take();
}

TInstance TInstance::decode(std::string_view bytes) {
    TInstance i;
    kq::pb::Reader r(bytes);
    while (r.next()) {
        if (r.field() == 1)
            i.Caption = r.lengthDelimited();
        else
            r.skip();
    }
    return i;
}

std::string TEntry::encode() const {
    kq::pb::Writer w;
    w.string(1, ClassName);
    w.uint64(2, ClassHandle);
    w.int32(3, InstanceCount);
    // Each instance is its own field 4, so an empty vector writes nothing.
    for (const auto& instance : Instances) w.message(4, instance.encode());
    return w.take();
}

TEntry TEntry::decode(std::string_view bytes) {
    TEntry e;
    kq::pb::Reader r(bytes);
    while (r.next()) {
        switch (r.field()) {
            case 1:
                e.ClassName = r.lengthDelimited();
                break;
            case 2:
                e.ClassHandle = r.uint64();
                break;
            case 3:
                e.InstanceCount = r.int32();
                break;
            case 4:
                // A DecodeError in the nested record propagates, so no partial entry is returned.
                e.Instances.push_back(TInstance::decode(r.lengthDelimited()));
                break;
            default:
                r.skip();
        }
    }
    return e;
}

std::string TxLogMemoryUsageProtocol::encode() const {
    kq::pb::Writer w;
    for (const auto& entry : Entries) w.message(1, entry.encode());
    // Written after all entries, though decode accepts it in any position.
    w.int64(2, AllocatedBytes);
    return w.take();
}

TxLogMemoryUsageProtocol TxLogMemoryUsageProtocol::decode(std::string_view bytes) {
    TxLogMemoryUsageProtocol p;
    kq::pb::Reader r(bytes);
    while (r.next()) {
        switch (r.field()) {
            case 1:
                p.Entries.push_back(TEntry::decode(r.lengthDelimited()));
                break;
            case 2:
                p.AllocatedBytes = r.int64();
                break;
            default:
                r.skip();
        }
    }
    return p;
}
