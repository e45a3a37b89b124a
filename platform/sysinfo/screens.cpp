#include "platform/sysinfo/screens.h"

#include <mutex>

#include "platform/text/no_destructor.h"

namespace kq::sysinfo {
namespace {

struct Installed {
    std::mutex mutex;  // guards `source`; never held while the reader runs
    ScreensSource source;
};

Installed& installed() {
    static kq::NoDestructor<Installed> state;  // outlives every thread that may read at exit
    return *state;
}

}  // namespace

void setScreensSource(ScreensSource source) {
    auto& state = installed();
    std::lock_guard lock(state.mutex);
    state.source = std::move(source);
}

std::vector<ScreenInfo> currentScreens() {
    ScreensSource source;
    {
        auto& state = installed();
        std::lock_guard lock(state.mutex);
        source = state.source;
    }
    if (!source) return {};
    return source();
}

}  // namespace kq::sysinfo
