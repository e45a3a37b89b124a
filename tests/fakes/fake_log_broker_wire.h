#pragma once

// The fake broker's own reading and writing of the log wire, written apart from the client's
// codec on purpose: a fault shared by both sides could not show in a loopback test otherwise.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kq::fakes::brokerwire {

// One field as it stands in a protocol-buffer message.
struct Field {
    uint32_t number = 0;
    unsigned wireType = 0;
    uint64_t value = 0;      // wire type 0 (varint), 1 and 5 (the raw little-endian bits)
    std::string_view bytes;  // wire type 2
};

// Splits a message into fields. False, with `error` set, on any malformed input
// (truncated data, group or undefined wire types, field number 0).
bool scanFields(std::string_view message, std::vector<Field>& fields, std::string& error);

int32_t zigzagToInt32(uint64_t v);
int64_t zigzagToInt64(uint64_t v);
double bitsToDouble(uint64_t bits);

// MurmurHash2A, seed 0, over the concatenation of `frames`.
uint32_t murmurOfFrames(const std::vector<std::string>& frames);
// Little-endian 4-byte check frame of `frames`.
std::string checkFrame(const std::vector<std::string>& frames);

void putVarint(std::string& out, uint64_t v);
// Encoded TxLogCommandProtocol: 1 Command (zigzag), 2 Args (left out when empty).
std::string commandRecord(int32_t command, std::string_view args);
// Encoded TxHandleArray: 1 Handles, packed.
std::string handleArray(const std::vector<uint64_t>& handles);

// Reply data of command -3 (TxLogLiveWatchesProtocol) and -2 (TxLogMemoryUsageProtocol), read
// by the fake's own scanner. False, with `error` set, on malformed data or wrong wire types.
struct Watch {
    std::string name;
    std::string value;
    uint32_t align = 0;
};
bool readLiveWatches(std::string_view data, std::vector<Watch>& watches, std::string& error);

struct MemoryEntry {
    std::string className;
    uint64_t classHandle = 0;
    int32_t instanceCount = 0;
    std::vector<std::string> captions;
};
struct MemoryUsage {
    std::vector<MemoryEntry> entries;
    int64_t allocatedBytes = 0;
    bool hasAllocatedBytes = false;
};
bool readMemoryUsage(std::string_view data, MemoryUsage& usage, std::string& error);

std::string zlibDeflate(std::string_view text);
// Inflated text, or false when `data` is not one whole zlib stream.
bool zlibInflate(std::string_view data, std::string& text);

}  // namespace kq::fakes::brokerwire
