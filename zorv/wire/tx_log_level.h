#pragma once

// Severity of a log record. Method entry and exit records carry 4 and 5, which have no name.
// The one definition: zorv/client/log_level.h maps the callers' levels onto it.
enum class TxLogLevel : int { Info = 0, FYI = 1, Warning = 2, Error = 3 };
