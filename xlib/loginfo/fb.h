#pragma once

#include <cstdint>
#include <string>

// A link speed in words: above 2^30 "<n> GB", above 2^20 "<n> MB", above 1024 "<n> KB", else
// "<n> bytes", where <n> has at most two decimals, no trailing zeros, no leading zero before
// the point and is empty for 0 (so 0 gives " bytes"). Works in 64 bits, so 10 Gb/s and faster
// links read right; a negative speed (Linux reports -1 when it knows none) counts as 0.
std::string FB(std::int64_t speed);
