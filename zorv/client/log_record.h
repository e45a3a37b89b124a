#pragma once

#include <cstdint>
#include <string>
#include <vector>

using LogBytes = std::vector<std::uint8_t>;

// What a record's data holds.
namespace log_format {
constexpr int Text = 0;        // no data
constexpr int StringList = 1;  // UTF-8 comma text of a string list
constexpr int Bytes = 2;       // raw bytes
constexpr int Object = 3;      // zlib-compressed UTF-8 JSON object dump
constexpr int Connected = -1;  // the record announcing a new connection
constexpr int MemoryUsage = -2;
constexpr int LiveWatches = -3;
constexpr int Jx7 = -4;
constexpr int ReqInit = -5;
constexpr int Alive = -6;
}  // namespace log_format

// One record as the logger builds it. The transport adds process id, thread id, app name,
// time stamp and client id when it encodes.
struct LogRecord {
    std::string text;
    int level = 0;        // TxLogLevel value (4 and 5: method entry and exit)
    std::string service;  // resolved: never empty once handed to the transport
    int dataFormat = log_format::Text;
    LogBytes data;
    std::string logClass;
    LogBytes messageData;
    bool sent = false;  // false for the empty record of a filtered call
};
