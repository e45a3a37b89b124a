#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A command of the log viewer: -6 alive, -5 info, -4 text command, -3 live watches,
// -2 memory usage; any other value is not answered.
struct TxLogCommandProtocol {
    int32_t Command = 0;  // 1
    std::string Args;     // 2: left out when empty

    std::string encode() const;
    // Throws kq::pb::DecodeError on malformed input.
    static TxLogCommandProtocol decode(std::string_view bytes);

    bool operator==(const TxLogCommandProtocol&) const = default;
};
