/*
 * A SystemSource whose every answer is a copy of the matching field of the public `facts` member,
 * so a test sets exactly what each query returns. Nothing is read from the machine.
 */
#pragma once

#include "platform/sysinfo/system_source.h"

namespace kq::sysinfo {

// Answers with the facts it was given; tests change `facts` between calls as they need.
class FixedSystemSource final : public SystemSource {
public:
    FixedSystemSource() = default;
    explicit FixedSystemSource(SystemFacts given) : facts(std::move(given)) {}

    std::string executablePath() const override { return facts.executablePath; }
    std::string hostName() const override { return facts.hostName; }
    std::string userName() const override { return facts.userName; }
    OsInfo os() const override { return facts.os; }
    DmiInfo dmi() const override { return facts.dmi; }
    NetworkInfo network() const override { return facts.network; }
    CpuInfo cpu() const override { return facts.cpu; }
    MemoryInfo memory() const override { return facts.memory; }
    std::vector<ScreenInfo> screens() const override { return facts.screens; }

    // facts is public and mutable, and each query reads it again, so a change shows on the next
    // call.
    SystemFacts facts;
};

}  // namespace kq::sysinfo
