#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kq::pb {

// zlib format (RFC 1950), default compression level.
std::string zlibCompress(std::string_view data);

// Inflates one complete zlib stream. Empty when the input is not a complete valid stream,
// has bytes after the stream's end, or would inflate to more than `maxSize` bytes.
std::optional<std::string> zlibInflate(std::string_view data, size_t maxSize);

}  // namespace kq::pb
