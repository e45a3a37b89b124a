#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kq::pb {

// Appends protocol-buffer fields to a byte string. The caller writes fields in field-number
// order; each method applies the wire rule of its field type (which values are left out).
class Writer {
public:
    void int32(uint32_t field, int32_t value);    // zigzag varint, always written
    void int64(uint32_t field, int64_t value);    // zigzag varint, always written
    void uint64(uint32_t field, uint64_t value);  // plain varint, always written
    void enumeration(uint32_t field, uint32_t ordinal);
    void fixed32(uint32_t field, uint32_t value);  // 4 bytes little-endian
    void float64(uint32_t field, double value);    // Double and date-time: 8 bytes little-endian
    void string(uint32_t field, std::string_view utf8);      // always written, "" as length 0
    void bytes(uint32_t field, std::string_view data);       // left out when empty
    void message(uint32_t field, std::string_view encoded);  // nested record, always written
    void packedUInt64(uint32_t field, std::span<const uint64_t> values);  // left out when empty

    void reserve(size_t bytes) { out_.reserve(bytes); }  // room for what follows, in one piece
    const std::string& data() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void key(uint32_t field, unsigned wireType);
    void varint(uint64_t value);
    void lengthDelimited(uint32_t field, std::string_view data);

    std::string out_;
};

// Appends one base-128 varint to `out`.
void appendVarint(std::string& out, uint64_t value);

constexpr uint32_t zigzag32(int32_t n) {
    return (static_cast<uint32_t>(n) << 1) ^ static_cast<uint32_t>(n >> 31);
}
constexpr uint64_t zigzag64(int64_t n) {
    return (static_cast<uint64_t>(n) << 1) ^ static_cast<uint64_t>(n >> 63);
}
constexpr int32_t unzigzag32(uint32_t n) {
    return static_cast<int32_t>((n >> 1) ^ (~(n & 1) + 1));
}
constexpr int64_t unzigzag64(uint64_t n) {
    return static_cast<int64_t>((n >> 1) ^ (~(n & 1) + 1));
}

}  // namespace kq::pb
