#pragma once

#include <filesystem>
#include <string_view>

namespace xlib {

// Writes `bytes` to `target` through a temporary file in the same folder that is renamed over
// it once complete, so readers never see a partial file and a failure leaves the old file (or
// none). Missing folders are created. Throws std::runtime_error / filesystem_error on failure.
void writeFileReplacing(const std::filesystem::path& target, std::string_view bytes);

}  // namespace xlib
