/*
 * Holds the process-wide callbacks the logger calls upward through: the facts source, the JSON
 * facts source, the UI hooks and the counted hook, all in one shared Hooks object behind a single
 * mutex. Each setter replaces its slot under the lock. Each caller copies its slot under the lock
 * and then runs the copy with no lock held, so a callback may itself install hooks and a slow one
 * never holds up the others. When nothing is installed, a call does nothing or answers empty.
 */
#include "zorv/client/log_hooks.h"

#include <memory>
#include <mutex>

#include "zorv/client/log_record.h"

namespace {

struct Hooks {
    std::mutex mutex;
    LogFactsSource facts;
    LogFactsJsonSource factsJson;
    LogUiHooks ui;
    std::shared_ptr<const LogCountedHook> counted;
};

Hooks& hooks() {
    // Allocated once and never deleted, so the hooks still work from static destructors late at
    // exit.
    static Hooks* h = new Hooks;
    return *h;
}

}  // namespace

void setLogFactsSource(LogFactsSource source) {
    auto& h = hooks();
    std::lock_guard lock(h.mutex);
    h.facts = std::move(source);
}

LogFacts currentLogFacts(bool withSystemFacts) {
    LogFactsSource source;
    {
        auto& h = hooks();
        std::lock_guard lock(h.mutex);
        source = h.facts;
    }
    // A throwing facts source yields empty facts, unlike refreshedLogFactsJson, which lets
    // exceptions reach its caller.
    if (!source) return {};
    try {
        return source(withSystemFacts);
    } catch (...) {
        return {};
    }
}

void setLogFactsJsonSource(LogFactsJsonSource source) {
    auto& h = hooks();
    std::lock_guard lock(h.mutex);
    h.factsJson = std::move(source);
}

std::optional<std::string> refreshedLogFactsJson() {
    LogFactsJsonSource source;
    {
        auto& h = hooks();
        std::lock_guard lock(h.mutex);
        source = h.factsJson;
    }
    if (!source) return std::nullopt;
    return source();
}

void setLogUiHooks(LogUiHooks hooks_) {
    auto& h = hooks();
    std::lock_guard lock(h.mutex);
    h.ui = std::move(hooks_);
}

void logShowMessage(const std::string& text) {
    std::function<void(const std::string&)> show;
    {
        auto& h = hooks();
        std::lock_guard lock(h.mutex);
        show = h.ui.showMessage;
    }
    try {
        if (show) show(text);
    } catch (...) {
    }
}

void logRequestQuit() {
    std::function<void()> quit;
    {
        auto& h = hooks();
        std::lock_guard lock(h.mutex);
        quit = h.ui.requestQuit;
    }
    try {
        if (quit) quit();
    } catch (...) {
    }
}

void setLogCountedHook(LogCountedHook hook) {
    auto& h = hooks();
    std::lock_guard lock(h.mutex);
    // Kept behind a shared_ptr so logCounted copies only a pointer, and a hook replaced during a
    // call stays alive until that call returns; an empty function is stored as null.
    h.counted = hook ? std::make_shared<const LogCountedHook>(std::move(hook)) : nullptr;
}

void logCounted(tlogtest& logger, const LogRecord& record) {
    std::shared_ptr<const LogCountedHook> hook;
    {
        auto& h = hooks();
        std::lock_guard lock(h.mutex);
        hook = h.counted;
    }
    try {
        if (hook) (*hook)(logger, record);
    } catch (...) {
    }
}
