/*
 * Implements the process-wide class configuration store and its per-class entries. logConfig
 * creates the single tLogCFG on first use and fills it through loadLogConfig. Load reads zorv.json
 * through a caller-supplied reader, then merges the file's entries into the key map, so entries
 * made earlier on demand by GetClass keep their identity and take the file's settings.
 * HandleMessage keeps Error records in the matching entry's bounded deque and updates the store's
 * counters. The store's lock is not held while the reader runs or while Load logs a failure; an
 * entry's own lock is taken inside keep and the entry's accessors.
 */
#include "zorv/client/tlogcfg.h"

#include <filesystem>
#include <system_error>

#include "platform/text/ascii_text.h"
#include "platform/text/no_destructor.h"
#include "zorv/client/log_environment_calls.h"
#include "zorv/client/tlogtest.h"
#include "zorv/client/zorvlog.h"

using kq::log::LogBytes;
using kq::log::zorvDisabled;
using kq::log::zorvOf;

namespace {

// A function-local static, so zorvDisabled works before any store exists; it holds the disabled
// state, so its initial false means enabled.
std::atomic<bool>& disableFlag() {
    static std::atomic<bool> flag{false};  // trivially destructible: a plain static
    return flag;
}

// store is published before the load and ready only after it, so the loading thread can reach the
// store during its own load.
struct StoreHolder {
    // Held while the store is created and loaded; recursive so that a loader that logs can
    // reach the store again on its own thread, while other threads wait for the load.
    std::recursive_mutex initMutex;
    std::atomic<tLogCFG*> store{nullptr};
    std::atomic<bool> ready{false};  // the load has finished
};

StoreHolder& holder() {
    static kq::NoDestructor<StoreHolder> h;
    return *h;
}

// The key is the text before the first '.', or the whole name when there is none: "net.io.read"
// gives "net", and "net" gives "net".
std::string_view keyOf(std::string_view name) {
    auto dot = name.find('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

}  // namespace

// Kept records.

QByteArray tLogMsg::msgData() const {
    // Copies the record's bytes into a new QByteArray for the MsgData property.
    return QByteArray(reinterpret_cast<const char*>(MsgData.data()),
                      static_cast<qsizetype>(MsgData.size()));
}

// Entries.

tLogClassCFG::tLogClassCFG() : LastReset_(TDateTime::now()) {}

tLogClassCFG::tLogClassCFG(std::string ownerClass, bool autoCreated)
    : AutoCreated_(autoCreated), OwnerClass_(std::move(ownerClass)), LastReset_(TDateTime::now()) {}

std::string tLogClassCFG::OwnerClass() const {
    std::lock_guard lock(mutex_);
    return OwnerClass_;
}

void tLogClassCFG::setOwnerClass(const std::string& name) {
    std::lock_guard lock(mutex_);
    OwnerClass_ = name;
}

std::string tLogClassCFG::OwnerClassLC() const {
    // Lower-cases a copy taken under the lock; the stored name keeps its case.
    return kq::text::lowerAscii(OwnerClass());
}

std::int64_t tLogClassCFG::ErrorCOunt() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::int64_t>(errors_.size());
}

TDateTime tLogClassCFG::LastReset() const {
    std::lock_guard lock(mutex_);
    return LastReset_;
}

void tLogClassCFG::setLastReset(TDateTime when) {
    std::lock_guard lock(mutex_);
    LastReset_ = when;
}

void tLogClassCFG::reset() {
    std::lock_guard lock(mutex_);
    errors_.clear();
    LastReset_ = TDateTime::now();
}

std::vector<std::shared_ptr<const tLogMsg>> tLogClassCFG::errors() const {
    std::lock_guard lock(mutex_);
    return {errors_.begin(), errors_.end()};
}

// MaxErrors is read before the lock. With 3 allowed and 3 held, the oldest is dropped before the
// push. After MaxErrors falls from 5 to 2 with 5 held, four are dropped, so 2 remain.
bool tLogClassCFG::keep(std::shared_ptr<const tLogMsg> record) {
    const int max = MaxErrors();
    // Zero or less keeps nothing, which tells HandleMessage not to count the record.
    if (max <= 0) return false;
    std::lock_guard lock(mutex_);
    while (!errors_.empty() && errors_.size() >= static_cast<std::size_t>(max)) errors_.pop_front();
    errors_.push_back(std::move(record));
    return true;
}

void tLogClassCFG::takeSettings(const tLogClassCFG& from) {
    // The key and the kept records stay; only the settings move, and the entry stops counting as
    // created on demand.
    setEnable(from.enable());
    setMaxErrors(from.MaxErrors());
    setMaxMessages(from.MaxMessages());
    setLastReset(from.LastReset());
    AutoCreated_.store(false);
}

// The store.

bool kq::log::zorvDisabled() {
    return disableFlag().load(std::memory_order_relaxed);
}

tLogCFG::tLogCFG() : LastReset_(TDateTime::now()), classes_(new TObjectList<tLogClassCFG>(this)) {}

tLogCFG::~tLogCFG() = default;

std::string tLogCFG::server() const {
    const tlogtest* m = master();
    // Empty until exchangeMaster has recorded a master logger.
    return m ? m->LogURI() : std::string();
}

std::string tLogCFG::profile() const {
    return zorvLog::FService();
}

bool tLogCFG::Enabled() const {
    return !zorvDisabled();
}

void tLogCFG::setEnabled(bool on) {
    // Stored negated: the flag holds "disabled" and is shared by the whole process.
    disableFlag().store(!on);
}

bool tLogCFG::WatchesEnabled() const {
    const tlogtest* m = master();
    return m && m->EnableWatches();
}

TDateTime tLogCFG::LastError() const {
    std::lock_guard lock(mutex_);
    return LastError_;
}

void tLogCFG::setLastError(TDateTime when) {
    std::lock_guard lock(mutex_);
    LastError_ = when;
}

int tLogCFG::ErrorCount() const {
    std::lock_guard lock(mutex_);
    return ErrorCount_;
}

void tLogCFG::setErrorCount(int value) {
    std::lock_guard lock(mutex_);
    ErrorCount_ = value;
}

TDateTime tLogCFG::LastReset() const {
    std::lock_guard lock(mutex_);
    return LastReset_;
}

void tLogCFG::setLastReset(TDateTime when) {
    std::lock_guard lock(mutex_);
    LastReset_ = when;
}

std::string tLogCFG::folder() const {
    std::lock_guard lock(mutex_);
    return folder_;
}

std::string tLogCFG::fn() const {
    std::lock_guard lock(mutex_);
    return fn_;
}

bool tLogCFG::setFolder(const std::string& folder) {
    {
        std::lock_guard lock(mutex_);
        folder_ = folder;
        // E.g. folder "/var/log/app" gives fn "/var/log/app/zorv.json".
        fn_ = (std::filesystem::path(folder) / "zorv.json").string();
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // An existing folder is no error, so it gives true; false when creation fails or the path is
    // not a directory.
    return !ec && std::filesystem::is_directory(folder, ec);
}

bool tLogCFG::Load(const FileReader& read) {
    // Only the first caller reads. Later calls, even while that read runs or after it failed,
    // return the current loaded flag and never retry.
    if (loadStarted_.exchange(true)) return loaded();  // the file is read once
    loaded_.store(false);
    const std::string file = fn();
    std::error_code ec;
    // A missing file or unset folder ends the single attempt with false.
    if (file.empty() || !std::filesystem::exists(file, ec)) return false;
    try {
        // Drops any earlier list elements, so classes holds only what this read produces.
        classes_->clear();
        // Runs without the store's lock, since the reader sets properties through setters that
        // take that same non-recursive lock.
        read(*this, file);
        std::lock_guard lock(mutex_);
        // Adoption happens only after the whole read has succeeded. Entries are marked as from the
        // file and merged in file order, so a later duplicate key hands its settings to the entry
        // already stored.
        for (tLogClassCFG* entry : *classes_) {
            if (!entry) continue;  // an element that was no object with a member
            entry->AutoCreated_.store(false);
            adoptLocked(*entry);
        }
    } catch (const std::exception& e) {
        // The lock lives inside the try block, so it is released before this logging, which may
        // reach the store again.
        zorvOf(*this).error("Load " + file, e.what(), xError);
        return false;
    } catch (...) {
        zorvOf(*this).error("Load " + file, "unknown failure", xError);
        return false;
    }
    loaded_.store(true);
    return true;
}

tLogClassCFG& tLogCFG::adoptLocked(tLogClassCFG& entry) {
    // The caller holds mutex_. The key is the entry's exact OwnerClass, without GetClass's cut at
    // the dot.
    const std::string key = entry.OwnerClass();
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        entries_.emplace(key, &entry);
        return entry;
    }
    // The existing entry keeps its identity, so loggers holding it follow the new settings. E.g. a
    // "net" entry made on demand takes enable false from the file's "net" entry.
    if (it->second != &entry) it->second->takeSettings(entry);
    return *it->second;
}

tLogClassCFG& tLogCFG::GetClass(std::string_view name) {
    // The map's transparent comparator lets a string_view look up without building a string.
    std::string_view key = keyOf(name);
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it != entries_.end()) return *it->second;
    // Created enabled and marked as made on demand. The store's MaxErrors is copied now, so a
    // later change to the store's value does not reach this entry.
    auto entry = std::make_unique<tLogClassCFG>(std::string(key), true);
    entry->setMaxErrors(MaxErrors());
    tLogClassCFG& ref = *entry;
    // The vector holds pointers, so growing it moves no entry, and references already handed out
    // stay valid.
    ownEntries_.push_back(std::move(entry));
    entries_.emplace(std::string(key), &ref);
    return ref;
}

tLogClassCFG& tLogCFG::StoreEntry(const std::string& ownerClass, bool enable, int maxErrors) {
    // Built before the lock is taken.
    auto entry = std::make_unique<tLogClassCFG>(ownerClass, false);
    entry->setEnable(enable);
    entry->setMaxErrors(maxErrors);
    std::lock_guard lock(mutex_);
    tLogClassCFG& stored = adoptLocked(*entry);
    // Kept only when it became the stored entry; otherwise it is destroyed on return, after
    // handing over its settings.
    if (&stored == entry.get()) ownEntries_.push_back(std::move(entry));
    return stored;
}

tLogClassCFG* tLogCFG::FindEntry(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second;
}

void tLogCFG::HandleMessage(const std::string& service, const std::string& message, int level,
                            int dataFormat, const LogBytes& data, const std::string& logClass,
                            const LogBytes& messageData) {
    (void)service;
    (void)dataFormat;
    (void)data;
    // Only level 3 is kept, and only while KeepErrors is on.
    if (!KeepErrors() || level != 3) return;
    // Looked up by the exact log class, so nothing is created here and a class without an entry
    // keeps nothing.
    tLogClassCFG* entry = FindEntry(logClass);
    if (!entry) return;
    // Built outside any lock; keep then takes only the entry's lock.
    auto record = std::make_shared<tLogMsg>();
    record->ownerclass = logClass;
    record->Msg = message;
    record->Level = level;
    record->MsgData = messageData;
    record->TimeStamp = TDateTime::now();
    const TDateTime when = record->TimeStamp;
    // The counters move only when the record was kept.
    if (!entry->keep(std::move(record))) return;
    std::lock_guard lock(mutex_);
    ++ErrorCount_;
    LastError_ = when;
}

void tLogCFG::REset() {
    // Each entry's kept records stay as they are.
    std::lock_guard lock(mutex_);
    ErrorCount_ = 0;
    LastReset_ = TDateTime::now();
}

tLogCFG& kq::log::logConfig() {
    auto& h = holder();
    // Fast path once loaded: the acquire load pairs with the release store below, so the load's
    // writes are visible.
    if (h.ready.load(std::memory_order_acquire)) return *h.store.load();
    // Another thread may be loading: wait for it; the loading thread itself passes on.
    std::lock_guard lock(h.initMutex);
    // Non-null here means another thread finished while this one waited, or this thread is inside
    // its own loadLogConfig and gets the store before its load ends.
    if (auto* s = h.store.load()) return *s;
    auto* store = new tLogCFG;
    // Published before loading so that a reentrant call on this thread finds it. The store is
    // never deleted.
    h.store.store(store, std::memory_order_release);
    kq::log::loadLogConfig(*store);
    h.ready.store(true, std::memory_order_release);
    return *store;
}

tLogCFG* kq::log::logConfigIfCreated() {
    auto& h = holder();
    // While the first load runs this gives nullptr, even though the store already exists.
    return h.ready.load(std::memory_order_acquire) ? h.store.load() : nullptr;
}
