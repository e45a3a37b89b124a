#pragma once

#include <charconv>
#include <cstdint>
#include <string>

// Decimal digits the logging client writes often, without the locale.
namespace kq::log {

// A whole number in decimal digits.
inline std::string decimal(std::int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace kq::log
