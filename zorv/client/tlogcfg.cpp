#include "zorv/client/tlogcfg.h"

#include <mutex>

#include "zorv/client/log_environment_calls.h"

namespace {

std::atomic<bool>& disableFlag() {
    static std::atomic<bool>* flag = new std::atomic<bool>(false);
    return *flag;
}

struct StoreHolder {
    // Held while the store is created and loaded; recursive so that a loader that logs can
    // reach the store again on its own thread, while other threads wait for the load.
    std::recursive_mutex initMutex;
    std::atomic<tLogCFG*> store{nullptr};
    std::atomic<bool> ready{false};  // the load has finished
};

StoreHolder& holder() {
    static StoreHolder* h = new StoreHolder;
    return *h;
}

std::string_view keyOf(std::string_view name) {
    auto dot = name.find('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

}  // namespace

bool zorvDisabled() {
    return disableFlag().load(std::memory_order_relaxed);
}

bool tLogCFG::Enabled() const {
    return !zorvDisabled();
}
void tLogCFG::setEnabled(bool on) {
    disableFlag().store(!on);
}

tLogClassCFG& tLogCFG::GetClass(std::string_view name) {
    std::string_view key = keyOf(name);
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it != entries_.end()) return *it->second;
    auto entry = std::make_unique<tLogClassCFG>(std::string(key), true);
    entry->setMaxErrors(MaxErrors());
    auto& ref = *entry;
    entries_.emplace(std::string(key), std::move(entry));
    return ref;
}

tLogClassCFG& tLogCFG::StoreEntry(const std::string& ownerClass, bool enable, int maxErrors) {
    std::lock_guard lock(mutex_);
    auto& slot = entries_[ownerClass];
    if (!slot) slot = std::make_unique<tLogClassCFG>(ownerClass, false);
    slot->AutoCreated_ = false;
    slot->setEnable(enable);
    slot->setMaxErrors(maxErrors);
    return *slot;
}

tLogClassCFG* tLogCFG::FindEntry(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second.get();
}

tLogCFG& logConfig() {
    auto& h = holder();
    if (h.ready.load(std::memory_order_acquire)) return *h.store.load();
    // Another thread may be loading: wait for it; the loading thread itself passes on.
    std::lock_guard lock(h.initMutex);
    if (auto* s = h.store.load()) return *s;
    auto* store = new tLogCFG;
    h.store.store(store, std::memory_order_release);
    kq::log::loadLogConfig(*store);
    h.ready.store(true, std::memory_order_release);
    return *store;
}
