#include "platform/protobuf/pb_writer.h"

#include <bit>

#include "platform/protobuf/pb_wire_type.h"

namespace kq::pb {

void appendVarint(std::string& out, uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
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
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void Writer::float64(uint32_t field, double value) {
    key(field, kFixed64);
    const auto bits = std::bit_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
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
