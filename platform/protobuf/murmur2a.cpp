#include "platform/protobuf/murmur2a.h"

namespace kq::pb {
namespace {

constexpr uint32_t kM = 0x5BD1E995u;
constexpr int kR = 24;

void mix(uint32_t& h, uint32_t k) {
    k *= kM;
    k ^= k >> kR;
    k *= kM;
    h *= kM;
    h ^= k;
}

}  // namespace

void Murmur2A::update(std::string_view bytes) {
    size_ += bytes.size();
    size_t i = 0;
    // Complete a group left open by the previous piece.
    while (tailCount_ != 0 && i < bytes.size()) takeByte(static_cast<unsigned char>(bytes[i++]));
    for (; i + 4 <= bytes.size(); i += 4) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + i);
        mix(h_, uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    }
    while (i < bytes.size()) takeByte(static_cast<unsigned char>(bytes[i++]));
}

void Murmur2A::takeByte(unsigned char byte) {
    tail_ |= uint32_t(byte) << (8 * tailCount_);
    if (++tailCount_ == 4) {
        mix(h_, tail_);
        tail_ = 0;
        tailCount_ = 0;
    }
}

uint32_t Murmur2A::finish() const {
    uint32_t h = h_;
    mix(h, tail_);
    // The length is mixed in as a 32-bit value, as the algorithm defines it.
    mix(h, static_cast<uint32_t>(size_));
    h ^= h >> 13;
    h *= kM;
    h ^= h >> 15;
    return h;
}

uint32_t murmur2a(std::string_view bytes, uint32_t seed) {
    Murmur2A hash(seed);
    hash.update(bytes);
    return hash.finish();
}

}  // namespace kq::pb
