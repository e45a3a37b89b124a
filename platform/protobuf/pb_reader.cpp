#include "platform/protobuf/pb_reader.h"

#include <bit>
#include <string>

#include "platform/protobuf/pb_wire_type.h"
#include "platform/protobuf/pb_writer.h"

namespace kq::pb {
namespace {

uint64_t littleEndian(std::string_view bytes) {
    uint64_t v = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        v |= uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return v;
}

}  // namespace

uint64_t Reader::readVarint() {
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (pos_ >= data_.size()) throw DecodeError("Truncated varint in protocol buffer");
        const auto byte = static_cast<unsigned char>(data_[pos_++]);
        // The tenth byte may carry only the top bit of a 64-bit value.
        if (shift == 63 && byte > 1) throw DecodeError("Malformed varint in protocol buffer");
        value |= uint64_t(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return value;
    }
    throw DecodeError("Malformed varint in protocol buffer");
}

std::string_view Reader::readBytes(uint64_t count) {
    if (count > data_.size() - pos_) throw DecodeError("Length past the end of protocol buffer");
    auto bytes = data_.substr(pos_, count);
    pos_ += count;
    return bytes;
}

bool Reader::next() {
    if (pos_ >= data_.size()) return false;
    const uint64_t key = readVarint();
    wireType_ = static_cast<unsigned>(key & 7);
    if (wireType_ != kVarint && wireType_ != kFixed64 && wireType_ != kLengthDelimited &&
        wireType_ != kFixed32)
        throw DecodeError("Unsupported wire type in protocol buffer");
    const uint64_t field = key >> 3;
    if (field == 0 || field > 0x1FFFFFFF)
        throw DecodeError("Invalid field number in protocol buffer");
    field_ = static_cast<uint32_t>(field);
    return true;
}

void Reader::expect(unsigned wireType) const {
    if (wireType_ != wireType)
        throw DecodeError("Wrong wire type for field " + std::to_string(field_) +
                          " in protocol buffer");
}

int32_t Reader::int32() {
    expect(kVarint);
    return unzigzag32(static_cast<uint32_t>(readVarint()));
}

int64_t Reader::int64() {
    expect(kVarint);
    return unzigzag64(readVarint());
}

uint64_t Reader::uint64() {
    expect(kVarint);
    return readVarint();
}

uint32_t Reader::enumeration() {
    expect(kVarint);
    return static_cast<uint32_t>(readVarint());
}

uint32_t Reader::fixed32() {
    expect(kFixed32);
    return static_cast<uint32_t>(littleEndian(readBytes(4)));
}

double Reader::float64() {
    expect(kFixed64);
    return std::bit_cast<double>(littleEndian(readBytes(8)));
}

std::string_view Reader::lengthDelimited() {
    expect(kLengthDelimited);
    return readBytes(readVarint());
}

void Reader::packedUInt64(std::vector<uint64_t>& out) {
    if (wireType_ == kVarint) {
        out.push_back(readVarint());
        return;
    }
    Reader packed(lengthDelimited());
    while (packed.pos_ < packed.data_.size()) out.push_back(packed.readVarint());
}

void Reader::skip() {
    switch (wireType_) {
        case kVarint:
            readVarint();
            break;
        case kFixed64:
            readBytes(8);
            break;
        case kLengthDelimited:
            readBytes(readVarint());
            break;
        case kFixed32:
            readBytes(4);
            break;
        default:
            throw DecodeError("Unsupported wire type in protocol buffer");
    }
}

}  // namespace kq::pb
