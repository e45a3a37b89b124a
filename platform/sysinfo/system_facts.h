#pragma once

// Plain facts about the machine and the running program, as the system sources report them.
// Every field is empty, zero or -1 when its source is missing: absence is normal (no DMI in
// containers, no screens without a GUI application, no speed for virtual links).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sysinfo/network_info.h"

namespace kq::sysinfo {

// The operating-system family this build reports.
inline constexpr const char* kOsFamily = "Linux";

struct OsInfo {
    std::string family;         // kOsFamily
    std::string name;           // os-release NAME, else uname sysname
    std::string edition;        // os-release VARIANT (most distributions have none: empty)
    std::string version;        // os-release VERSION, else VERSION_ID, else uname release
    std::string prettyName;     // os-release PRETTY_NAME
    std::string kernelRelease;  // uname release, e.g. "6.1.0-13-amd64"
    std::string machine;        // uname machine, e.g. "x86_64"
};

// SMBIOS facts as the kernel exports them under /sys/class/dmi/id (absent on many machines).
struct DmiInfo {
    std::string systemVendor;  // sys_vendor
    std::string productName;   // product_name: the system model
    std::string boardVendor;   // board_vendor
    std::string boardName;     // board_name: the main-board model
};

struct CpuInfo {
    int count = 0;      // processors online
    std::string model;  // first "model name" of /proc/cpuinfo; empty on CPUs that give none
};

struct MemoryInfo {
    std::int64_t totalBytes = 0;      // MemTotal
    std::int64_t availableBytes = 0;  // MemAvailable
};

// One display of the running GUI application, in device-independent pixels.
struct ScreenInfo {
    std::string name;
    bool primary = false;
    double x = 0, y = 0, width = 0, height = 0;
    double scale = 0;  // device pixel ratio
};

// Everything a source reports, in one value; the fixed source holds one of these.
struct SystemFacts {
    std::string executablePath;  // full path of the running executable
    std::string hostName;        // the network stack's host name; also the device name
    std::string userName;        // the user the process runs as
    OsInfo os;
    DmiInfo dmi;
    NetworkInfo network;
    CpuInfo cpu;
    MemoryInfo memory;
    std::vector<ScreenInfo> screens;
};

}  // namespace kq::sysinfo
