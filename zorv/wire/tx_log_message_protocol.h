#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The log record: payload of every message the client sends, replies included.
// Encoded with every field but the empty bytes fields (Data, MessageData), in field order.
struct TxLogMessageProtocol {
    std::string MessageText;  // 1
    int32_t Level = 0;        // 2: TxLogLevel, or 4/5 for method entry/exit
    uint32_t ProcessId = 0;   // 3
    uint32_t ThreadId = 0;    // 4: always on the wire; a receiver must not rely on it
    std::string AppName;      // 5
    double TimeStamp = 0;     // 6: days since 30 Dec 1899, local time
    int32_t DataFormat = 0;   // 7: LOG_FORMAT_*
    std::string Data;         // 8
    std::string LogClass;     // 9
    double ClientID = 0;      // 10
    std::string MessageData;  // 11

    std::string encode() const;
    // Throws kq::pb::DecodeError on malformed input.
    static TxLogMessageProtocol decode(std::string_view bytes);

    bool operator==(const TxLogMessageProtocol&) const = default;
};

namespace kq::logwire {

// The same record with its texts borrowed from the caller: encodes exactly as
// TxLogMessageProtocol does, without copying the texts into one first (the log call's path).
struct TxLogMessageView {
    std::string_view MessageText;
    int32_t Level = 0;
    uint32_t ProcessId = 0;
    uint32_t ThreadId = 0;
    std::string_view AppName;
    double TimeStamp = 0;
    int32_t DataFormat = 0;
    std::string_view Data;
    std::string_view LogClass;
    double ClientID = 0;
    std::string_view MessageData;

    std::string encode() const { return encode(std::string()); }
    // The same bytes, written into `buffer` from its start so that its room is used again.
    std::string encode(std::string buffer) const;
};

}  // namespace kq::logwire
