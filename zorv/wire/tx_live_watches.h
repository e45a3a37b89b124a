#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TxWatchAlign : uint32_t {
    Left = 0,
    Center = 1,
    Right = 2,
};

// One watched value shown by the log viewer.
struct TxLiveWatch {
    std::string Name;                              // 1
    std::string Value;                             // 2
    TxWatchAlign ValueAlign = TxWatchAlign::Left;  // 3

    std::string encode() const;
    static TxLiveWatch decode(std::string_view bytes);  // throws kq::pb::DecodeError

    bool operator==(const TxLiveWatch&) const = default;
};

// Reply data of command -3.
struct TxLogLiveWatchesProtocol {
    std::vector<TxLiveWatch> Watches;  // 1: one field per watch

    std::string encode() const;
    static TxLogLiveWatchesProtocol decode(std::string_view bytes);  // throws kq::pb::DecodeError

    bool operator==(const TxLogLiveWatchesProtocol&) const = default;
};
