#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace kq::pb {

// Malformed input: every read is bounded by the buffer, and any fault ends the decode.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads protocol-buffer fields key by key from a buffer it does not own.
//   Reader r(bytes);
//   while (r.next()) switch (r.field()) { case 1: x = r.int32(); break; default: r.skip(); }
// Each typed read checks the field's wire type; a mismatch throws DecodeError.
class Reader {
public:
    explicit Reader(std::string_view data) : data_(data) {}

    // Reads the next key; false at the end of the buffer. Wire types 3 and 4 (groups) throw
    // "Unsupported wire type in protocol buffer", as do the undefined types 6 and 7.
    bool next();
    uint32_t field() const { return field_; }
    unsigned wireType() const { return wireType_; }

    int32_t int32();    // zigzag
    int64_t int64();    // zigzag
    uint64_t uint64();  // plain varint
    uint32_t enumeration();
    uint32_t fixed32();
    double float64();
    std::string_view lengthDelimited();  // string, bytes or nested record; a view into the input
    // A packed array (wire type 2) or a single unpacked element (wire type 0), appended to `out`.
    void packedUInt64(std::vector<uint64_t>& out);
    void skip();  // skips the current field by its wire type

private:
    uint64_t readVarint();
    std::string_view readBytes(uint64_t count);
    void expect(unsigned wireType) const;

    std::string_view data_;
    size_t pos_ = 0;
    uint32_t field_ = 0;
    unsigned wireType_ = 0;
};

}  // namespace kq::pb
