#pragma once

#include <string_view>

#include "zorv/client/log_record.h"

// zlib format, default level; empty input gives empty output.
LogBytes zlibCompress(std::string_view text);
// Inflates zlib data; false when the data is not a valid zlib stream.
bool zlibInflate(const LogBytes& data, std::string& out);
