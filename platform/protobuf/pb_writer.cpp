#include "platform/protobuf/pb_writer.h"

#include <bit>
#include <cstddef>

#include "platform/protobuf/pb_wire_type.h"

namespace kq::pb {

namespace {

// The little-endian bytes of `value`, appended in one piece.
template <typename Unsigned>
void appendLittleEndian(std::string& out, Unsigned value) {
    char bytes[sizeof(Unsigned)];
    for (size_t i = 0; i < sizeof(Unsigned); ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    out.append(bytes, sizeof(Unsigned));
}

}  // namespace

void appendVarint(std::string& out, uint64_t value) {
    // Built aside and appended once: a record's keys and numbers are most of its appends.
    char bytes[10];
    size_t n = 0;
    while (value >= 0x80) {
        bytes[n++] = static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    bytes[n++] = static_cast<char>(value);
    out.append(bytes, n);
}

void Writer::key(uint32_t field, unsigned wireType) {
    varint((uint64_t(field) << 3) | wireType);
}

void Writer::varint(uint64_t value) {
    appendVarint(out_, value);
}

void Writer::int32(uint32_t field, int32_t value) {
    key(field, kVarint);
    varint(zigzag32(value));
}

void Writer::int64(uint32_t field, int64_t value) {
    key(field, kVarint);
    varint(zigzag64(value));
}

void Writer::uint64(uint32_t field, uint64_t value) {
    key(field, kVarint);
    varint(value);
}

void Writer::enumeration(uint32_t field, uint32_t ordinal) {
    key(field, kVarint);
    varint(ordinal);
}

void Writer::fixed32(uint32_t field, uint32_t value) {
    key(field, kFixed32);
    appendLittleEndian(out_, value);
}

void Writer::float64(uint32_t field, double value) {
    key(field, kFixed64);
    appendLittleEndian(out_, std::bit_cast<uint64_t>(value));
}

void Writer::lengthDelimited(uint32_t field, std::string_view data) {
    key(field, kLengthDelimited);
    varint(data.size());
    out_.append(data);
}

void Writer::string(uint32_t field, std::string_view utf8) {
    lengthDelimited(field, utf8);
}

void Writer::bytes(uint32_t field, std::string_view data) {
    if (!data.empty()) lengthDelimited(field, data);
}

void Writer::message(uint32_t field, std::string_view encoded) {
    lengthDelimited(field, encoded);
}

void Writer::packedUInt64(uint32_t field, std::span<const uint64_t> values) {
    if (values.empty()) return;
    std::string packed;
    for (uint64_t v : values) appendVarint(packed, v);
    lengthDelimited(field, packed);
}

}  // namespace kq::pb
