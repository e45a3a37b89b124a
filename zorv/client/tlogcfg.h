#pragma once

#include <QObject>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class tlogtest;

// One log class's entry: its enable flag, read by every bound logger on every call. A reflected
// class, so that a dump of a logger shows the entry it is bound to.
class tLogClassCFG : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enable READ enable WRITE setEnable)
    Q_PROPERTY(std::string OwnerClass READ OwnerClass)
    Q_PROPERTY(bool AutoCreated READ AutoCreated)
    Q_PROPERTY(int MaxErrors READ MaxErrors WRITE setMaxErrors)

public:
    explicit tLogClassCFG(std::string ownerClass, bool autoCreated = true)
        : OwnerClass_(std::move(ownerClass)), AutoCreated_(autoCreated) {}

    bool enable() const { return enable_.load(std::memory_order_relaxed); }
    void setEnable(bool on) { enable_.store(on, std::memory_order_relaxed); }
    const std::string& OwnerClass() const { return OwnerClass_; }
    bool AutoCreated() const { return AutoCreated_; }
    int MaxErrors() const { return MaxErrors_.load(); }
    void setMaxErrors(int value) { MaxErrors_.store(value); }
    tlogtest* logger() const { return logger_.load(); }  // the last logger bound to it
    void setLogger(tlogtest* logger) { logger_.store(logger); }

private:
    friend class tLogCFG;
    std::atomic<bool> enable_{true};
    std::string OwnerClass_;
    bool AutoCreated_;
    std::atomic<int> MaxErrors_{0};
    std::atomic<tlogtest*> logger_{nullptr};
};

// The class configuration store: one entry per key (the text of a logger name before its
// first "."), exact and case-sensitive. Entries live until the process ends.
class tLogCFG {
public:
    tLogCFG() = default;
    tLogCFG(const tLogCFG&) = delete;
    tLogCFG& operator=(const tLogCFG&) = delete;

    // The entry for a logger name, created (enabled) when absent.
    tLogClassCFG& GetClass(std::string_view name);
    tLogClassCFG& AddClass(std::string_view name) { return GetClass(name); }
    // An entry read from the configuration file (AutoCreated false); a later one with the
    // same key replaces the flags of the earlier one, so bound loggers keep working.
    tLogClassCFG& StoreEntry(const std::string& ownerClass, bool enable, int maxErrors);
    // The entry stored under exactly `key`, or nullptr.
    tLogClassCFG* FindEntry(const std::string& key);

    // Global switch: false makes every logger report disabled.
    bool Enabled() const;
    void setEnabled(bool on);

    int MaxErrors() const { return MaxErrors_.load(); }
    void setMaxErrors(int value) { MaxErrors_.store(value); }
    bool loaded() const { return loaded_.load(); }
    void setLoaded(bool on) { loaded_.store(on); }

    // The recorded master logger; returns the previous one.
    tlogtest* exchangeMaster(tlogtest* logger) { return master_.exchange(logger); }
    tlogtest* master() const { return master_.load(); }

private:
    std::mutex mutex_;  // guards entries_; never held while calling out
    std::map<std::string, std::unique_ptr<tLogClassCFG>, std::less<>> entries_;
    std::atomic<int> MaxErrors_{5};
    std::atomic<bool> loaded_{false};
    std::atomic<tlogtest*> master_{nullptr};
};

// The process-wide kill switch: true makes every logger report disabled. Only
// tLogCFG::setEnabled writes it (the negation of its argument).
bool zorvDisabled();

// The process's one class configuration store, created on first use and filled then by the
// configuration loader of the logging client's environment (kq::log::LogEnvironment).
tLogCFG& logConfig();
