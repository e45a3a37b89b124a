#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Argument of command -2: the class handles whose instances the viewer asks about.
struct TxHandleArray {
    std::vector<uint64_t> Handles;  // 1: packed, left out when empty

    std::string encode() const;
    static TxHandleArray decode(std::string_view bytes);  // throws kq::pb::DecodeError

    bool operator==(const TxHandleArray&) const = default;
};

struct TInstance {
    std::string Caption;  // 1

    std::string encode() const;
    static TInstance decode(std::string_view bytes);  // throws kq::pb::DecodeError

    bool operator==(const TInstance&) const = default;
};

struct TEntry {
    std::string ClassName;             // 1
    uint64_t ClassHandle = 0;          // 2
    int32_t InstanceCount = 0;         // 3
    std::vector<TInstance> Instances;  // 4

    std::string encode() const;
    static TEntry decode(std::string_view bytes);  // throws kq::pb::DecodeError

    bool operator==(const TEntry&) const = default;
};

// Reply data of command -2.
struct TxLogMemoryUsageProtocol {
    std::vector<TEntry> Entries;  // 1
    int64_t AllocatedBytes = 0;   // 2

    std::string encode() const;
    static TxLogMemoryUsageProtocol decode(std::string_view bytes);  // throws kq::pb::DecodeError

    bool operator==(const TxLogMemoryUsageProtocol&) const = default;
};
