#pragma once

#include <string>

// The URL of an icon on the icon server: "https://" + icon server host + "/icons/" + s, with s
// taken as it comes (no escaping).
std::string xpi(const std::string& s);

namespace kq::services {

constexpr const char* kDefaultIconServerHost = "icons.kq3switch.local";

// The icon server host used by xpi; the start-up may set it from the program's settings.
// Safe from any thread.
std::string iconServerHost();
void setIconServerHost(std::string host);

}  // namespace kq::services
