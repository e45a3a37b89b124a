#pragma once

#include "platform/sysinfo/system_source.h"

namespace kq::sysinfo {

// Reads the running Linux machine: /proc, /sys, /etc and the C library. Holds no state, so
// one object may serve any thread. screens() asks the installed screens reader (none without
// one); the GUI reader answers only on the GUI thread.
class LiveSystemSource final : public SystemSource {
public:
    std::string executablePath() const override;
    std::string hostName() const override;
    std::string userName() const override;
    OsInfo os() const override;
    DmiInfo dmi() const override;
    NetworkInfo network() const override;
    CpuInfo cpu() const override;
    MemoryInfo memory() const override;
    std::vector<ScreenInfo> screens() const override;
};

}  // namespace kq::sysinfo
