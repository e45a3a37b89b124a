#pragma once

// Small text helpers shared by the parsers of system files (internal to this folder).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/ascii_text.h"

namespace kq::sysinfo::detail {

// The blanks of system files (kq::text::trim with these).
inline constexpr std::string_view kBlanks = " \t\r\n\v";

std::vector<std::string_view> splitLines(std::string_view text);
std::vector<std::string_view> splitWords(std::string_view line);

// Whole-text numbers only: "12x" and "" give nothing.
std::optional<std::uint64_t> parseHex(std::string_view text);
std::optional<std::int64_t> parseDecimal(std::string_view text);

}  // namespace kq::sysinfo::detail
