#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/reflection/enum_info.h"
#include "platform/reflection/tdatetime.h"
#include "platform/reflection/value.h"
#include "zorv/client/notify_list.h"
#include "zorv/client/tmsgwatch.h"

// The watch thread: every `interval` milliseconds it reads the properties marked "TW" of the
// registered objects into lines of the form name.property=value (allvalues), which the log
// viewer's live-watch request receives through the loggers that answer it (EnableWatches).
// Created suspended; writing Enabled true starts the thread, once, and the loop runs while
// Enabled is true and kill is false. Objects stay registered until RemoveObject or clear; an
// object destroyed while registered is counted in nilcount at each pass. Safe from any thread.
//
// objects, classes and counts are dictionaries; they are read as snapshots through the
// accessors of the same names, not as published properties.
class TWatch : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE setenabled)
    Q_PROPERTY(int interval READ interval WRITE setinverval)
    Q_PROPERTY(QStringList allvalues READ allvalues)
    Q_PROPERTY(TDateTime LastUpdate READ LastUpdate)
    Q_PROPERTY(int nilcount READ nilcount)
    Q_PROPERTY(QStringList ex READ ex WRITE setex)
    Q_PROPERTY(bool working READ working)
    Q_PROPERTY(bool EnableTV READ EnableTV WRITE setEnableTV)
    Q_PROPERTY(bool CatTV READ CatTV WRITE setCatTV)
    Q_PROPERTY(TMsgWatch* msgwatch READ msgwatch)
    Q_PROPERTY(bool kill READ kill WRITE setkill DESIGNABLE false)

public:
    static constexpr int kDefaultInterval = 4000;
    // How long clear waits for a running pass.
    static constexpr std::chrono::seconds kClearWait{3};

    // Suspended, interval 4000, ex = {"tIPCHecker"}; logs "Watches created".
    TWatch();
    // Ends the loop and waits for the thread.
    ~TWatch() override;
    TWatch(const TWatch&) = delete;
    TWatch& operator=(const TWatch&) = delete;

    bool Enabled() const { return enabled_.load(); }
    // Logs "Watches" = value; true starts the thread when it never ran.
    void setenabled(bool value);
    int interval() const { return interval_.load(); }
    // Milliseconds slept after each pass; 0 or less still sleeps 1 ms, so the loop never spins.
    void setinverval(int ms) { interval_.store(ms); }
    QStringList allvalues() const;
    // The object of the allvalues line `index`; null when out of range or destroyed.
    QObject* allvaluesObject(int index) const;
    TDateTime LastUpdate() const { return TDateTime(lastUpdate_.load()); }
    int nilcount() const { return nilcount_.load(); }
    // Class names that are never watched (letter case ignored).
    QStringList ex() const;
    void setex(const QStringList& names);
    bool working() const { return working_.load(); }
    bool EnableTV() const { return enableTV_.load(); }  // no effect
    void setEnableTV(bool on) { enableTV_.store(on); }
    bool CatTV() const { return catTV_.load(); }  // no effect
    void setCatTV(bool on) { catTV_.store(on); }
    TMsgWatch* msgwatch() const { return msgwatch_.load(); }
    // Takes the message watch (once; a second one is refused) and registers it.
    void setmsgwatch(std::unique_ptr<TMsgWatch> watch);
    bool kill() const { return kill_.load(); }
    // True ends the loop after the pass in progress and cuts its sleep short.
    void setkill(bool value);
    bool Started() const { return started_.load(); }
    // Ends the loop and waits for the thread, which leaves the watch suspended and disabled, as
    // it was made: writing Enabled true starts a new thread.
    void Stop();

    // Registers an object unless its class is in ex; logs error("twatch.addobject exception",
    // message) when that fails. Null is ignored.
    void AddObject(QObject* object);
    // Records which properties of the object's class are marked "TW", once per class name.
    void AddClass(QObject* object);
    bool RemoveObject(QObject* object);
    // Waits for a running pass (at most kClearWait; then logs error("twatch.clear had to stop
    // waiting") and goes on), disables the loop when asked and empties allvalues and objects.
    // False when the wait ran out: objects of that pass may still be read once.
    bool clear(bool disable);
    // The object's property "name" when it is a non-empty text; otherwise its class name, with
    // n - 1 appended for the n-th unnamed object of that class in the current pass.
    std::string GetObjName(QObject* object);
    // The text of a property value (see twatch.cpp); "(blank)" when empty. A type name with
    // "tdatetime" in it (letter case ignored) shows the time of day only.
    static std::string Valstr(const kq::refl::Value& value, std::string_view typeName,
                              const kq::refl::EnumInfo* enumInfo = nullptr);
    // Writes the property; false, with error("Cannot set val for " + property), when that fails.
    bool SetVal(QObject& object, std::string_view property, const kq::refl::Value& value);
    // Sets an integer or floating-point property to 0; false for any other kind, and with
    // error("Cannot reset val for " + property) when the write fails.
    bool ResetVal(QObject& object, std::string_view property);

    // The dictionaries, as snapshots: each registered object with its own property=value lines
    // (null for a destroyed one), the marked property names per class name, and the objects
    // named per lower-cased class name in the current pass.
    std::vector<std::pair<QObject*, QStringList>> objects() const;
    std::map<std::string, QStringList> classes() const;
    std::map<std::string, int> counts() const;

    // Called after each pass with this watch thread as sender, on the UI thread when the
    // logging client's environment has a UI hand-over, else on the watch thread.
    void setOnUpdate(kq::log::NotifyEvent handler);

    // One pass over the registered objects, as the thread makes it.
    void Pass();

private:
    struct Entry {
        QObject* key = nullptr;    // identity, never dereferenced
        QPointer<QObject> object;  // null once the object is destroyed
        QStringList lines;
    };
    struct Line {
        QString text;
        QPointer<QObject> object;
    };

    void run();
    // One object's marked properties into its lines and allvalues; throws on a failed read.
    void watchObject(QObject& object, const std::string& name, const QStringList& marked);
    static void setLine(QStringList& lines, const QString& name, const QString& line);
    bool excluded(const QString& className) const;

    // Held for a whole pass and by the operations that change the object list, so that an
    // object is never read after RemoveObject returned. Recursive: a property read that logs
    // may reach code that registers objects.
    mutable std::recursive_mutex passMutex_;
    mutable std::mutex mutex_;  // guards the members below it up to the flags
    std::vector<Entry> objects_;
    std::map<std::string, QStringList> classes_;
    std::vector<Line> allvalues_;
    std::map<std::string, int> counts_;
    QStringList ex_;
    kq::log::NotifyEvent onUpdate_;

    std::atomic<bool> enabled_{false};
    std::atomic<int> interval_{kDefaultInterval};
    std::atomic<double> lastUpdate_{0};
    std::atomic<int> nilcount_{0};
    std::atomic<bool> working_{false};
    std::atomic<bool> enableTV_{false}, catTV_{false};
    std::atomic<bool> kill_{false};
    std::atomic<bool> started_{false};
    std::unique_ptr<TMsgWatch> ownedMsgwatch_;
    std::atomic<TMsgWatch*> msgwatch_{nullptr};

    std::mutex threadMutex_;  // guards thread_ and the sleep
    std::condition_variable wake_;
    std::thread thread_;
};

namespace kq::log {

// The process's watch thread, made suspended with its message watch by startLoggingClient;
// null before. Never freed: stopWatchThread only ends its loop.
TWatch* watchThread();
TWatch& makeWatchThread();
// Ends the loop of the process's watch thread and waits for it (called by stopLoggingClient).
void stopWatchThread();

}  // namespace kq::log
