#pragma once

#include <cstdint>

// Severity of a log record. Method entry and exit records carry 4 and 5, which have no name.
enum class TxLogLevel : int32_t {
    Info = 0,
    FYI = 1,
    Warning = 2,
    Error = 3,
};
