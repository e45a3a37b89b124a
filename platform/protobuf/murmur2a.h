#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kq::pb {

// MurmurHash2A (m = 0x5BD1E995, r = 24), fed in pieces: the result depends only on the
// concatenated bytes, so a multipart message can be hashed frame by frame.
class Murmur2A {
public:
    explicit Murmur2A(uint32_t seed = 0) : h_(seed) {}

    void update(std::string_view bytes);
    uint32_t finish() const;

private:
    void takeByte(unsigned char byte);

    uint32_t h_;
    uint32_t tail_ = 0;       // bytes not yet forming a whole 4-byte group, little-endian
    unsigned tailCount_ = 0;  // 0..3
    uint64_t size_ = 0;
};

uint32_t murmur2a(std::string_view bytes, uint32_t seed = 0);

}  // namespace kq::pb
