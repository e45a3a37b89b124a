/*
 * Keeps the logging client's environment as an immutable shared snapshot that is swapped under a
 * mutex. Each accessor copies the shared pointer under the lock, then calls the piece outside it,
 * so a replaced environment stays alive until the last call that took it ends. The install number
 * of the current snapshot is mirrored into an atomic so it can be read without the lock. Most
 * wrappers swallow exceptions from the installed piece and fall back to an empty answer or to
 * false.
 */
#include "zorv/client/log_environment.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "platform/text/no_destructor.h"
#include "zorv/client/log_environment_calls.h"
#include "zorv/client/log_record.h"

namespace kq::log {
namespace {

// The installed environment. Readers take the pointer under the lock and call the pieces
// outside it, so a piece may log, and installing never waits for a running piece. A piece may
// run on several threads at once.
struct Installed {
    std::mutex mutex;
    // Starts as an empty environment with install 0, so readers never find a null pointer.
    std::shared_ptr<const InstalledLogEnvironment> current =
        std::make_shared<const InstalledLogEnvironment>();
    std::atomic<std::uint64_t> installs{0};  // current->install, written under the lock
};

// Made on first use and never freed: late log calls from any thread at exit still find it.
Installed& installed() {
    static kq::NoDestructor<Installed> state;
    return *state;
}

}  // namespace

void installLogEnvironment(LogEnvironment environment) {
    auto& state = installed();
    auto next = std::make_shared<InstalledLogEnvironment>();
    next->environment = std::move(environment);
    // Holds the old snapshot until the function returns, so its destruction, possibly of the last
    // reference to a transport, happens after the lock is released.
    std::shared_ptr<const InstalledLogEnvironment> previous;  // released outside the lock
    {
        std::lock_guard lock(state.mutex);
        // Numbers rise by one per install: the first gets 1.
        next->install = state.current->install + 1;
        previous = std::exchange(state.current, std::move(next));
        // The release store pairs with the acquire load in logEnvironmentInstalls.
        state.installs.store(state.current->install, std::memory_order_release);
    }
    // Runs outside the lock, so the facade can drop the environment it kept.
    releaseReplacedLogEnvironment();
}

std::uint64_t logEnvironmentInstalls() {
    return installed().installs.load(std::memory_order_acquire);
}

std::shared_ptr<const InstalledLogEnvironment> installedLogEnvironment() {
    auto& state = installed();
    std::lock_guard lock(state.mutex);
    return state.current;
}

void dropLogTransport() {
    // Works on a copy; with no transport nothing is installed and the install number stays the
    // same.
    LogEnvironment rest = installedLogEnvironment()->environment;
    if (!rest.transport) return;
    rest.transport.reset();
    installLogEnvironment(std::move(rest));
}

LogFacts currentLogFacts(bool withSystemFacts) {
    const auto current = installedLogEnvironment();
    const auto& source = current->environment.facts;
    if (!source) return {};
    try {
        // A throwing source gives the same empty facts as a missing one.
        return source(withSystemFacts);
    } catch (...) {
        return {};
    }
}

std::optional<std::string> refreshedLogFactsJson() {
    const auto current = installedLogEnvironment();
    const auto& source = current->environment.factsJson;
    if (!source) return std::nullopt;
    // Not wrapped in try, unlike its neighbours.
    return source();
}

void logShowMessage(const std::string& text) {
    const auto current = installedLogEnvironment();
    const auto& show = current->environment.ui.showMessage;
    try {
        if (show) show(text);
    } catch (...) {
    }
}

void logRequestQuit() {
    const auto current = installedLogEnvironment();
    const auto& quit = current->environment.ui.requestQuit;
    try {
        if (quit) quit();
    } catch (...) {
    }
}

bool logCallOnUi(const std::function<void()>& fn) {
    const auto current = installedLogEnvironment();
    const auto& call = current->environment.ui.callOnUi;
    try {
        // Without a hand-over, fn runs on the calling thread and counts as run; an exception from
        // fn or from the hand-over gives false.
        if (!call) {
            fn();
            return true;
        }
        return call(fn);
    } catch (...) {
        return false;
    }
}

void loadLogConfig(tLogCFG& store) {
    const auto current = installedLogEnvironment();
    const auto& loader = current->environment.configLoader;
    try {
        if (loader) loader(store);
    } catch (...) {
    }
}

void logCounted(tlogtest& logger, const LogRecord& record) {
    const auto current = installedLogEnvironment();
    const auto& hook = current->environment.counted;
    try {
        if (hook) hook(logger, record);
    } catch (...) {
    }
}

LiveWatchSource liveWatchSource() {
    // A copy of the function, which the caller may still run after a later install.
    return installedLogEnvironment()->environment.liveWatches;
}

InstancesSource instancesSource() {
    return installedLogEnvironment()->environment.instances;
}

}  // namespace kq::log
