#include "xlib/loginfo/log_info_startup.h"

#include <mutex>
#include <stdexcept>

#include "platform/reflection/class_registry.h"
#include "platform/sysinfo/live_system_source.h"
#include "platform/text/no_destructor.h"
#include "xlib/loginfo/tloginfo.h"

namespace kq::loginfo {
namespace {

struct Installed {
    std::mutex mutex;  // guards `facts` and serialises the sources' use of the facts objects
    std::shared_ptr<tLogInfo> facts;
};

Installed& installed() {
    static kq::NoDestructor<Installed> state;  // outlives every thread that may log at exit
    return *state;
}

kq::log::LogFacts gather(const kq::sysinfo::SystemSource& source, tLogInfo& facts, bool withFacts) {
    kq::log::LogFacts out;
    out.deviceName = source.hostName();
    out.userName = source.userName();
    out.exePath = source.executablePath();
    if (withFacts) {
        facts.GetInfoIf();
        out.deviceIP = facts.DeviceIP().toStdString();
        out.lines = facts.SL();
    }
    return out;
}

}  // namespace

LogInfoSources startLogInfo(std::shared_ptr<const kq::sysinfo::SystemSource> source) {
    if (!source) source = std::make_shared<kq::sysinfo::LiveSystemSource>();
    std::shared_ptr<tLogInfo> facts = tLogInfo::createAndGet(source);
    {
        auto& state = installed();
        std::lock_guard lock(state.mutex);
        state.facts = facts;
    }
    LogInfoSources sources;
    sources.facts = [source, facts](bool withFacts) {
        std::lock_guard lock(installed().mutex);
        return gather(*source, *facts, withFacts);
    };
    sources.factsJson = [facts] {
        std::lock_guard lock(installed().mutex);
        facts->GetInfo();
        // gotinfo stays true after an earlier success: a failed refresh shows in ParseError
        // alone, and its stale JSON must not go out as if it were fresh.
        if (!facts->gotinfo() || !facts->ParseError().empty())
            throw std::runtime_error(facts->ParseError());
        return facts->json();
    };
    return sources;
}

void stopLogInfo() {
    auto& state = installed();
    std::shared_ptr<tLogInfo> facts;
    {
        std::lock_guard lock(state.mutex);
        facts = std::move(state.facts);
    }
}

std::shared_ptr<tLogInfo> logInfo() {
    auto& state = installed();
    std::lock_guard lock(state.mutex);
    return state.facts;
}

void registerInfoClasses(kq::refl::ClassRegistry& registry) {
    registry.add<tLogNetCard>();
    registry.add<tLogInfo>();
}

}  // namespace kq::loginfo
