/*
 * Collects every fact into one SystemFacts by calling each virtual getter once, in field order, so
 * a single snapshot comes from whichever source overrides them.
 */
#include "platform/sysinfo/system_source.h"

namespace kq::sysinfo {

SystemFacts SystemSource::all() const {
    SystemFacts facts;
    facts.executablePath = executablePath();
    facts.hostName = hostName();
    facts.userName = userName();
    facts.os = os();
    facts.dmi = dmi();
    facts.network = network();
    facts.cpu = cpu();
    facts.memory = memory();
    facts.screens = screens();
    return facts;
}

}  // namespace kq::sysinfo
