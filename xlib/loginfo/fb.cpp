/*
 * Formats a non-negative byte count in the largest binary unit it exceeds, rounded to hundredths,
 * with trailing zeros dropped.
 */
#include "xlib/loginfo/fb.h"

#include <cmath>

namespace {

// The "#.##" pattern: rounded half away from zero to hundredths.
std::string hashPattern(double value) {
    // Rounding to whole hundredths first keeps both digits exact: 0.05 gives 5, so whole 0 and
    // fraction 5 make ".05"; 1.5 gives 150, so "1.5".
    const long long hundredths = std::llround(value * 100.0);
    std::string out;
    if (hundredths == 0) return out;
    const long long whole = hundredths / 100;
    const long long fraction = hundredths % 100;
    if (whole != 0) out = std::to_string(whole);
    if (fraction != 0) {
        out += '.';
        out += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) out += static_cast<char>('0' + fraction % 10);
    }
    return out;
}

}  // namespace

std::string FB(std::int64_t speed) {
    constexpr std::int64_t kKB = 1024;
    constexpr std::int64_t kMB = kKB * 1024;
    constexpr std::int64_t kGB = kMB * 1024;
    if (speed < 0) speed = 0;
    const auto in = [speed](std::int64_t unit) {
        return static_cast<double>(speed) / static_cast<double>(unit);
    };
    // The comparisons are strict, so exactly 1024 stays "1024 bytes" while 1536 reads "1.5 KB".
    if (speed > kGB) return hashPattern(in(kGB)) + " GB";
    if (speed > kMB) return hashPattern(in(kMB)) + " MB";
    if (speed > kKB) return hashPattern(in(kKB)) + " KB";
    return hashPattern(static_cast<double>(speed)) + " bytes";
}
