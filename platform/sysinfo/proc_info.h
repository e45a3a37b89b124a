#pragma once

#include <string>
#include <string_view>

#include "platform/sysinfo/system_facts.h"

namespace kq::sysinfo {

// The first "model name" of /proc/cpuinfo; empty when the CPU gives none (many ARM boards).
std::string parseCpuModel(std::string_view cpuinfo);

// MemTotal and MemAvailable of /proc/meminfo, in bytes (the file gives kB); missing is 0.
MemoryInfo parseMeminfo(std::string_view meminfo);

}  // namespace kq::sysinfo
