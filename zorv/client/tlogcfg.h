#pragma once

#include <QObject>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflection/object_list.h"
#include "platform/reflection/tdatetime.h"
#include "zorv/client/log_record.h"

class tlogtest;

// One kept error record.
class tLogMsg : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string Msg MEMBER Msg)
    Q_PROPERTY(QByteArray MsgData READ msgData)
    Q_PROPERTY(TDateTime TimeStamp MEMBER TimeStamp)
    Q_PROPERTY(int Level MEMBER Level)
    Q_PROPERTY(std::string ownerclass MEMBER ownerclass)

public:
    Q_INVOKABLE tLogMsg() = default;
    QByteArray msgData() const;

    std::string Msg;            // the record's text
    kq::log::LogBytes MsgData;  // the record's message data
    TDateTime TimeStamp;        // when it was kept
    int Level = 0;              // record level (3: Error)
    std::string ownerclass;     // the record's log class
};

// One log class's entry: its enable flag, read by every bound logger on every call, and the
// error records kept for it. Entries live until the process ends.
class tLogClassCFG : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enable READ enable WRITE setEnable)
    Q_PROPERTY(std::string OwnerClass READ OwnerClass WRITE setOwnerClass)
    Q_PROPERTY(std::string OwnerClassLC READ OwnerClassLC)
    Q_PROPERTY(bool AutoCreated READ AutoCreated)
    Q_PROPERTY(qint64 MsgCount READ MsgCount)
    Q_PROPERTY(qint64 ErrorCOunt READ ErrorCOunt)
    Q_PROPERTY(TDateTime LastReset READ LastReset WRITE setLastReset)
    Q_PROPERTY(int MaxErrors READ MaxErrors WRITE setMaxErrors)
    Q_PROPERTY(int MaxMessages READ MaxMessages WRITE setMaxMessages)

public:
    // An entry as the configuration file's reader makes it: enabled, no key yet.
    Q_INVOKABLE tLogClassCFG();
    explicit tLogClassCFG(std::string ownerClass, bool autoCreated = true);

    bool enable() const { return enable_.load(std::memory_order_relaxed); }
    void setEnable(bool on) { enable_.store(on, std::memory_order_relaxed); }
    std::string OwnerClass() const;
    void setOwnerClass(const std::string& name);
    std::string OwnerClassLC() const;  // ASCII letters lower-cased
    bool AutoCreated() const { return AutoCreated_.load(); }
    std::int64_t MsgCount() const { return 0; }  // no message list is kept
    std::int64_t ErrorCOunt() const;             // kept error records
    TDateTime LastReset() const;
    void setLastReset(TDateTime when);
    int MaxErrors() const { return MaxErrors_.load(); }
    void setMaxErrors(int value) { MaxErrors_.store(value); }
    int MaxMessages() const { return MaxMessages_.load(); }  // stored only
    void setMaxMessages(int value) { MaxMessages_.store(value); }

    tlogtest* logger() const { return logger_.load(); }  // the last logger bound to it
    void setLogger(tlogtest* logger) { logger_.store(logger); }

    // Clears the kept errors; LastReset becomes now.
    void reset();
    // The kept error records, oldest first.
    std::vector<std::shared_ptr<const tLogMsg>> errors() const;

    QObject* DataObject = nullptr;  // not used
    QObject* UIObject = nullptr;    // not used

private:
    friend class tLogCFG;
    // Keeps `record`, dropping the oldest while MaxErrors or more are held. False (nothing kept)
    // when MaxErrors is 0 or less.
    bool keep(std::shared_ptr<const tLogMsg> record);
    // Takes over what a file entry says: enable, MaxErrors, MaxMessages, LastReset.
    void takeSettings(const tLogClassCFG& from);

    std::atomic<bool> enable_{true};
    std::atomic<bool> AutoCreated_{true};
    std::atomic<int> MaxErrors_{0};
    std::atomic<int> MaxMessages_{0};
    std::atomic<tlogtest*> logger_{nullptr};
    mutable std::mutex mutex_;  // guards the members below
    std::string OwnerClass_;
    TDateTime LastReset_;
    std::deque<std::shared_ptr<const tLogMsg>> errors_;
};

// The class configuration store: one entry per key (the text of a logger name before its
// first "."), exact and case-sensitive, the global switch, and the kept errors. Its contents
// come from the file "zorv.json" in its folder, read once by Load when the first logger of the
// process is made; the reading itself lives above this library, in the configuration loader of
// the logging client's environment (kq::log::LogEnvironment). The published properties are the
// file's members.
class tLogCFG : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string server READ server WRITE setServer)
    Q_PROPERTY(std::string profile READ profile WRITE setProfile)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(bool WatchesEnabled READ WatchesEnabled WRITE setWatchesEnabled)
    Q_PROPERTY(int port READ port WRITE setPort)
    Q_PROPERTY(TObjectList<tLogClassCFG>* classes READ classes WRITE setClasses)
    Q_PROPERTY(bool loaded READ loaded)
    Q_PROPERTY(bool KeepErrors READ KeepErrors WRITE setKeepErrors)
    Q_PROPERTY(int MaxErrors READ MaxErrors WRITE setMaxErrors)
    Q_PROPERTY(TDateTime LastError READ LastError WRITE setLastError)
    Q_PROPERTY(int ErrorCount READ ErrorCount WRITE setErrorCount)
    Q_PROPERTY(TDateTime LastReset READ LastReset WRITE setLastReset)

public:
    // Enabled without touching the global switch, KeepErrors off, MaxErrors 5, LastReset now.
    tLogCFG();
    ~tLogCFG() override;
    tLogCFG(const tLogCFG&) = delete;
    tLogCFG& operator=(const tLogCFG&) = delete;

    // The recorded master logger's broker address; empty while there is none. Writing does
    // nothing. Neither getter needs a master logger, so both work during the first load.
    std::string server() const;
    void setServer(const std::string&) {}
    // The transport's current service. Writing does nothing.
    std::string profile() const;
    void setProfile(const std::string&) {}
    // The global switch: false makes every logger report disabled.
    bool Enabled() const;
    void setEnabled(bool on);
    // The recorded master logger's EnableWatches (false without one). Writing does nothing.
    bool WatchesEnabled() const;
    void setWatchesEnabled(bool) {}
    int port() const { return 0; }
    void setPort(int) {}
    // The file's entries in file order (an element that was no object with a member is an empty
    // slot). Readers fill the list in place; the setter leaves it as it is.
    TObjectList<tLogClassCFG>* classes() const { return classes_; }
    void setClasses(TObjectList<tLogClassCFG>*) {}
    bool loaded() const { return loaded_.load(); }
    bool KeepErrors() const { return KeepErrors_.load(); }
    void setKeepErrors(bool on) { KeepErrors_.store(on); }
    int MaxErrors() const { return MaxErrors_.load(); }  // for entries created on demand
    void setMaxErrors(int value) { MaxErrors_.store(value); }
    TDateTime LastError() const;
    void setLastError(TDateTime when);
    int ErrorCount() const;
    void setErrorCount(int value);
    TDateTime LastReset() const;
    void setLastReset(TDateTime when);

    // The folder of the file; setFolder creates it with its missing parents (false when that
    // fails) and names the file "zorv.json" in it.
    std::string folder() const;
    std::string fn() const;
    bool setFolder(const std::string& folder);

    // Reads the file into this object with `read` (which throws on a failure), once: the
    // entries of `classes` are then found by their OwnerClass (a later one with the same key
    // wins; an entry that already exists keeps its identity and takes the file's settings, so
    // bound loggers follow it). False when the file does not exist or the read failed (what was
    // read before the failure stays); true and `loaded` otherwise.
    using FileReader = std::function<void(tLogCFG& store, const std::string& fn)>;
    bool Load(const FileReader& read);

    // The entry for a logger name, created (enabled, with the store's MaxErrors) when absent.
    tLogClassCFG& GetClass(std::string_view name);
    tLogClassCFG& AddClass(std::string_view name) { return GetClass(name); }
    // Stores an entry as read from a file under `ownerClass`, as Load does.
    tLogClassCFG& StoreEntry(const std::string& ownerClass, bool enable, int maxErrors);
    // The entry stored under exactly `key`, or nullptr.
    tLogClassCFG* FindEntry(const std::string& key);

    // Called for every record handed to the transport: with KeepErrors on, an Error record
    // (level 3) whose log class has an entry under exactly that text is kept in that entry
    // (up to its MaxErrors; 0 keeps nothing), and ErrorCount and LastError follow.
    void HandleMessage(const std::string& service, const std::string& message, int level,
                       int dataFormat, const kq::log::LogBytes& data, const std::string& logClass,
                       const kq::log::LogBytes& messageData);
    // ErrorCount := 0, LastReset := now.
    void REset();

    // The recorded master logger; returns the previous one.
    tlogtest* exchangeMaster(tlogtest* logger) { return master_.exchange(logger); }
    tlogtest* master() const { return master_.load(); }

private:
    // Puts `entry` (owned elsewhere) under its key, or hands its settings to the entry there.
    tLogClassCFG& adoptLocked(tLogClassCFG& entry);

    mutable std::mutex mutex_;  // guards the members below; never held while calling out
    std::map<std::string, tLogClassCFG*, std::less<>> entries_;
    std::vector<std::unique_ptr<tLogClassCFG>> ownEntries_;  // made on demand or by StoreEntry
    std::string folder_, fn_;
    TDateTime LastError_, LastReset_;
    int ErrorCount_ = 0;

    TObjectList<tLogClassCFG>* classes_;  // child of this object; owns the file's entries
    std::atomic<bool> loaded_{false};
    std::atomic<bool> loadStarted_{false};
    std::atomic<bool> KeepErrors_{false};
    std::atomic<int> MaxErrors_{5};
    std::atomic<tlogtest*> master_{nullptr};
};

namespace kq::log {

// The process-wide kill switch: true makes every logger report disabled. Only
// tLogCFG::setEnabled writes it (the negation of its argument).
bool zorvDisabled();

// The process's one class configuration store, created on first use and filled then by the
// configuration loader of the logging client's environment (kq::log::LogEnvironment).
tLogCFG& logConfig();
// The store once it exists, else nullptr; never creates it.
tLogCFG* logConfigIfCreated();

}  // namespace kq::log
