#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A debugging aid of the transport, off at start: while zorvDebugMode is on, the transport keeps
// the text of every record it queues, the newest kMaxZorvLog of them, oldest first in ZorvLog.
bool zorvDebugMode();
void setZorvDebugMode(bool on);
std::vector<std::string> ZorvLog();
void clearZorvLog();

namespace kq::logtransport {
inline constexpr std::size_t kMaxZorvLog = 10000;
// Keeps `text` while the debugging aid is on.
void keepDebugText(const std::string& text);
}  // namespace kq::logtransport
