#include "platform/sysinfo/screens.h"

#include <mutex>

namespace kq::sysinfo {
namespace {

struct Installed {
    std::mutex mutex;  // guards `source`; never held while the reader runs
    ScreensSource source;
};

Installed& installed() {
    static Installed* state = new Installed;  // outlives every thread that may read at exit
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
