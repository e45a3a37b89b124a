#pragma once

#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

// Character sink of the token writer: collects the whole text in memory and hands it to the
// target only when destroyed, in one piece. Writers ask for room first and then fill it through
// a pointer, so a token costs no more than the bytes it writes.
//
// The memory is a buffer each thread keeps for its next writer (up to kKeptBufferSize): a
// document is written into memory that is already there and then copied out once, instead of
// into a string that is grown, and so moved and cleared, many times over.
class XJSONStreamWriter {
public:
    static constexpr std::size_t kKeptBufferSize = std::size_t{4} << 20;

    explicit XJSONStreamWriter(std::string& target) : FTargetText(&target) { TakeBuffer(); }
    explicit XJSONStreamWriter(std::ostream& target) : FTargetStream(&target) { TakeBuffer(); }
    ~XJSONStreamWriter() {
        if (FTargetText) {
            FTargetText->append(FBuffer.data(), FUsed);
        } else if (FTargetStream) {
            FTargetStream->write(FBuffer.data(), static_cast<std::streamsize>(FUsed));
        }
        if (FBuffer.size() <= kKeptBufferSize) KeptBuffer().swap(FBuffer);
    }
    XJSONStreamWriter(const XJSONStreamWriter&) = delete;
    XJSONStreamWriter& operator=(const XJSONStreamWriter&) = delete;

    // Where the next `count` bytes go; hand the end of what was written to Commit. The first
    // `held` bytes of the room, written but not committed yet, stay when it grows.
    char* Room(std::size_t count, std::size_t held = 0) {
        if (FBuffer.size() - FUsed < count) Grow(count, held);
        return FBuffer.data() + FUsed;
    }
    void Commit(const char* end) { FUsed = static_cast<std::size_t>(end - FBuffer.data()); }

    void Write(std::string_view value) {
        char* out = Room(value.size());
        std::memcpy(out, value.data(), value.size());
        FUsed += value.size();
    }
    void Write(char value) {
        *Room(1) = value;
        ++FUsed;
    }
    // Where `p`, a pointer into the room or the text, stands in the text.
    std::size_t Offset(const char* p) const { return static_cast<std::size_t>(p - FBuffer.data()); }
    // What has been written so far.
    std::string_view Text() const { return std::string_view(FBuffer.data(), FUsed); }
    // `size` bytes at `offset`, in the text or in the room.
    std::string_view At(std::size_t offset, std::size_t size) const {
        return std::string_view(FBuffer.data() + offset, size);
    }

private:
    static std::string& KeptBuffer() {
        thread_local std::string kept;
        return kept;
    }
    // A writer made while another one on the same thread is alive starts without.
    void TakeBuffer() { FBuffer.swap(KeptBuffer()); }
    void Grow(std::size_t count, std::size_t held) {
        std::size_t size = FBuffer.size() < 4096 ? 4096 : FBuffer.size() * 2;
        if (size - FUsed < count) size = FUsed + count;
        FBuffer.resize(FUsed + held);  // only the written part is carried over
        FBuffer.resize(size);
    }

    std::string* FTargetText = nullptr;
    std::ostream* FTargetStream = nullptr;
    std::string FBuffer;  // [0, FUsed) written, the rest room
    std::size_t FUsed = 0;
};
