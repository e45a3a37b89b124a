#pragma once

// Caller-side levels and the record levels the transport sends.

#include "zorv/wire/tx_log_level.h"

enum TLevel { xNormal = 0, xError = 1, xWarn = 2, xinfo = 3 };

namespace kq::log {

// xNormal -> FYI, xError -> Error, xWarn -> Warning, xinfo -> Info.
constexpr TxLogLevel toRecordLevel(TLevel level) {
    switch (level) {
        case xNormal:
            return TxLogLevel::FYI;
        case xError:
            return TxLogLevel::Error;
        case xWarn:
            return TxLogLevel::Warning;
        case xinfo:
            return TxLogLevel::Info;
    }
    return TxLogLevel::FYI;
}

}  // namespace kq::log
