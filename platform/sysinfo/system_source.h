#pragma once

#include <string>
#include <vector>

#include "platform/sysinfo/system_facts.h"

namespace kq::sysinfo {

// Where the system facts come from: the running machine (LiveSystemSource) or a fixed set
// (FixedSystemSource, for tests). No call throws; a missing source gives empty facts. Each
// call reads afresh; callers that want one consistent snapshot use all().
class SystemSource {
public:
    virtual ~SystemSource() = default;

    virtual std::string executablePath() const = 0;
    virtual std::string hostName() const = 0;
    virtual std::string userName() const = 0;
    virtual OsInfo os() const = 0;
    virtual DmiInfo dmi() const = 0;
    virtual NetworkInfo network() const = 0;
    virtual CpuInfo cpu() const = 0;
    virtual MemoryInfo memory() const = 0;
    // Screens of the running GUI application; none without one.
    virtual std::vector<ScreenInfo> screens() const = 0;

    SystemFacts all() const;
};

}  // namespace kq::sysinfo
