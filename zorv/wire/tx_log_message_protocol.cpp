/*
 * Turns the log record into protobuf bytes and back. Encoding goes through TxLogMessageView: the
 * size helpers add up each field's encoded length, the string is resized once to that total, and
 * FieldCursor writes the fields straight into it in field order. The size sum and the writes must
 * describe the same fields by the same rules, which the closing assert checks. Decoding reads with
 * kq::pb::Reader and fills an owned record field by field.
 */
#include "zorv/wire/tx_log_message_protocol.h"

#include <bit>
#include <cassert>
#include <cstring>
#include <utility>

#include "platform/protobuf/pb_reader.h"
#include "platform/protobuf/pb_wire_type.h"
#include "platform/protobuf/pb_writer.h"

std::string TxLogMessageProtocol::encode() const {
    // Wrapping the owned texts in a view keeps a single encoder, so both types give the same
    // bytes.
    const kq::logwire::TxLogMessageView view{.MessageText = MessageText,
                                             .Level = Level,
                                             .ProcessId = ProcessId,
                                             .ThreadId = ThreadId,
                                             .AppName = AppName,
                                             .TimeStamp = TimeStamp,
                                             .DataFormat = DataFormat,
                                             .Data = Data,
                                             .LogClass = LogClass,
                                             .ClientID = ClientID,
                                             .MessageData = MessageData};
    return view.encode();
}

namespace {

using kq::pb::kFixed32;
using kq::pb::kFixed64;
using kq::pb::kLengthDelimited;
using kq::pb::kVarint;

// Counts 7-bit groups: 0 and 127 need 1 byte, and 300 needs 2 (one shift leaves 2, which is below
// 0x80).
constexpr size_t varintSize(uint64_t value) {
    size_t n = 1;
    for (; value >= 0x80; value >>= 7) ++n;
    return n;
}

// The record's field numbers are below 16, so every key is one byte.
constexpr size_t kKeySize = 1;

// Zigzag keeps small negatives short: -1 becomes 1, so the field takes 2 bytes with its key.
constexpr size_t int32Size(int32_t value) {
    return kKeySize + varintSize(kq::pb::zigzag32(value));
}
// An empty string still costs 2 bytes, its key and a zero length, since strings are always
// written.
constexpr size_t stringSize(std::string_view text) {
    return kKeySize + varintSize(text.size()) + text.size();
}
constexpr size_t bytesSize(std::string_view data) {
    return data.empty() ? 0 : stringSize(data);
}

// Writes the fields into room sized beforehand, by the rules of kq::pb::Writer (strings always,
// bytes only when not empty, int32 as zigzag varints): the same bytes, without a bounds check
// per append.
class FieldCursor {
public:
    explicit FieldCursor(char* at) : at_(at) {}

    void int32(uint32_t field, int32_t value) {
        key(field, kVarint);
        varint(kq::pb::zigzag32(value));
    }
    void fixed32(uint32_t field, uint32_t value) {
        key(field, kFixed32);
        littleEndian(value);
    }
    void float64(uint32_t field, double value) {
        key(field, kFixed64);
        littleEndian(std::bit_cast<uint64_t>(value));
    }
    void string(uint32_t field, std::string_view text) {
        key(field, kLengthDelimited);
        varint(text.size());
        // memcpy with a null pointer is undefined even for zero bytes, and an empty view may hold
        // one.
        if (!text.empty()) std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    void bytes(uint32_t field, std::string_view data) {
        if (!data.empty()) string(field, data);
    }
    const char* at() const { return at_; }

private:
    // Field 11 with wire type 2 gives 90, below 0x80, so each key stays one byte as kKeySize
    // assumes.
    void key(uint32_t field, unsigned wireType) { varint((uint64_t{field} << 3) | wireType); }
    void varint(uint64_t value) {
        // Writes the low 7 bits first and sets the high bit on each byte but the last: 300 becomes
        // 0xAC 0x02.
        for (; value >= 0x80; value >>= 7) *at_++ = static_cast<char>((value & 0x7F) | 0x80);
        *at_++ = static_cast<char>(value);
    }
    template <typename Unsigned>
    void littleEndian(Unsigned value) {
        // Least significant byte first, whatever the host's byte order.
        for (size_t i = 0; i < sizeof(Unsigned); ++i)
            *at_++ = static_cast<char>((value >> (8 * i)) & 0xFF);
    }

    char* at_;
};

}  // namespace

std::string kq::logwire::TxLogMessageView::encode(std::string buffer) const {
    // The two fixed32 fields take their key plus 4 bytes each and the two doubles their key plus
    // 8; a field added to the writes below must be added here too, or the cursor runs past the
    // buffer's end.
    const size_t size = stringSize(MessageText) + int32Size(Level) + (kKeySize + 4) * 2 +
                        stringSize(AppName) + (kKeySize + 8) + int32Size(DataFormat) +
                        bytesSize(Data) + stringSize(LogClass) + (kKeySize + 8) +
                        bytesSize(MessageData);
    buffer.resize(size);  // one piece, sized once; the fields overwrite all of it
    FieldCursor out(buffer.data());
    out.string(1, MessageText);
    out.int32(2, Level);
    out.fixed32(3, ProcessId);
    out.fixed32(4, ThreadId);
    out.string(5, AppName);
    out.float64(6, TimeStamp);
    out.int32(7, DataFormat);
    out.bytes(8, Data);
    out.string(9, LogClass);
    out.float64(10, ClientID);
    out.bytes(11, MessageData);
    // Checked only when NDEBUG is not defined.
    assert(out.at() == buffer.data() + buffer.size());
    return buffer;
}

TxLogMessageProtocol TxLogMessageProtocol::decode(std::string_view bytes) {
    TxLogMessageProtocol m;
    kq::pb::Reader r(bytes);
    // A field seen twice keeps its last value; absent fields keep their defaults, so an empty Data
    // or MessageData comes back empty.
    while (r.next()) {
        switch (r.field()) {
            case 1:
                m.MessageText = r.lengthDelimited();
                break;
            case 2:
                m.Level = r.int32();
                break;
            case 3:
                m.ProcessId = r.fixed32();
                break;
            case 4:
                m.ThreadId = r.fixed32();
                break;
            case 5:
                m.AppName = r.lengthDelimited();
                break;
            case 6:
                m.TimeStamp = r.float64();
                break;
            case 7:
                m.DataFormat = r.int32();
                break;
            case 8:
                m.Data = r.lengthDelimited();
                break;
            case 9:
                m.LogClass = r.lengthDelimited();
                break;
            case 10:
                m.ClientID = r.float64();
                break;
            case 11:
                m.MessageData = r.lengthDelimited();
                break;
            default:
                r.skip();
        }
    }
    return m;
}
