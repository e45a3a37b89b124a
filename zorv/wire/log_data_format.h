#pragma once

#include <cstdint>

// What the Data field of a log record holds. Negative values mark the connection record and
// the replies to the log viewer's commands (the reply's format is the command value).
inline constexpr int32_t LOG_FORMAT_NONE = 0;
inline constexpr int32_t LOG_FORMAT_TSTRINGS = 1;       // UTF-8 comma text of a string list
inline constexpr int32_t LOG_FORMAT_MEMORY = 2;         // raw bytes
inline constexpr int32_t LOG_FORMAT_OBJECT = 3;         // zlib of the object dump JSON
inline constexpr int32_t LOG_FORMAT_CONNECTED = -1;     // no data
inline constexpr int32_t LOG_FORMAT_MEMORY_USAGE = -2;  // encoded TxLogMemoryUsageProtocol
inline constexpr int32_t LOG_FORMAT_LIVE_WATCHES = -3;  // encoded TxLogLiveWatchesProtocol
inline constexpr int32_t LOG_FORMAT_JX7 = -4;           // zlib of the reply text
inline constexpr int32_t LOG_FORMAT_REQINIT = -5;       // UTF-8 info text
inline constexpr int32_t LOG_FORMAT_ALIVE = -6;         // "AllGood"
