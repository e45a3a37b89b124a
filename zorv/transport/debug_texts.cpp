/*
 * Keeps the transport's debugging copies of record texts in one process-wide holder: an atomic
 * switch read without the lock on each keep, and a mutex-guarded deque trimmed to the newest
 * kMaxZorvLog texts.
 */
#include "zorv/transport/debug_texts.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "platform/text/no_destructor.h"

namespace {

struct DebugTexts {
    std::atomic<bool> on{false};
    std::mutex mutex;
    std::deque<std::string> texts;
};

// Made on first use and never freed: records queued late at exit still find it.
DebugTexts& debugTexts() {
    static kq::NoDestructor<DebugTexts> texts;
    return *texts;
}

}  // namespace

bool zorvDebugMode() {
    return debugTexts().on.load();
}

void setZorvDebugMode(bool on) {
    debugTexts().on.store(on);
}

std::vector<std::string> ZorvLog() {
    auto& d = debugTexts();
    std::lock_guard lock(d.mutex);
    // Copies the texts under the lock, oldest first.
    return {d.texts.begin(), d.texts.end()};
}

void clearZorvLog() {
    auto& d = debugTexts();
    std::lock_guard lock(d.mutex);
    d.texts.clear();
}

namespace kq::logtransport {

void keepDebugText(const std::string& text) {
    auto& d = debugTexts();
    // A relaxed load, so while the aid is off a keep costs one atomic read and takes no lock.
    if (!d.on.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(d.mutex);
    // After the push, the oldest texts are dropped until at most kMaxZorvLog remain.
    d.texts.push_back(text);
    while (d.texts.size() > kMaxZorvLog) d.texts.pop_front();
}

}  // namespace kq::logtransport
