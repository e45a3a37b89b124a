#pragma once

// Severity of a log record. Method entry and exit records carry 4 and 5, which have no name.
// Spelled exactly as zorv/client/log_level.h spells it until that header includes this one.
enum class TxLogLevel : int { Info = 0, FYI = 1, Warning = 2, Error = 3 };
