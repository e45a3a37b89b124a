#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zorv/wire/log_data_format.h"

namespace kq::log {

using LogBytes = std::vector<std::uint8_t>;

// One record as the logger builds it. The transport adds process id, thread id, app name,
// time stamp and client id when it encodes.
struct LogRecord {
    std::string text;
    int level = 0;        // TxLogLevel value (4 and 5: method entry and exit)
    std::string service;  // resolved for Send; for Hold empty means the one current at release
    int dataFormat = LOG_FORMAT_NONE;
    LogBytes data;
    std::string logClass;
    LogBytes messageData;
    bool sent = false;  // false for the empty record of a filtered call
};

}  // namespace kq::log
