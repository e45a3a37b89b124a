/*
 * Polls registered QObjects on a background thread and renders each property that its class marks
 * "TW" as name=value text. AddObject caches a class's marked properties once and lists the object;
 * each Pass snapshots that list, names every object, formats its properties through Valstr, and
 * updates both the object's own lines and the flat "object.property=value" list that allvalues
 * returns. After each pass run hands onUpdate to the UI, then sleeps for the interval or until
 * woken. passMutex_ spans a whole pass and is taken before mutex_, which guards the lists;
 * threadMutex_ guards starting, stopping and waking the thread.
 */
#include "zorv/client/twatch.h"

#include <QMetaObject>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <type_traits>

#include "platform/reflection/class_properties.h"
#include "platform/text/ascii_text.h"
#include "platform/text/no_destructor.h"
#include "platform/text/thread_name.h"
#include "zorv/client/decimal_text.h"
#include "zorv/client/log_environment_calls.h"
#include "zorv/client/log_value.h"
#include "zorv/client/tlogtest.h"

using kq::log::decimal;
using kq::text::lowerAscii;

namespace {

// The time of day of a date-time in the program's fixed US form, "h:mm:ss AM".
std::string timeOfDay(double days) {
    if (!std::isfinite(days)) return {};
    constexpr long long kMsPerDay = 86'400'000;
    // The fraction of the day in milliseconds: 0.75 days is 64,800,000 ms, hour 18, giving
    // "6:00:00 PM"; a fraction that rounds up to a whole day wraps to "12:00:00 AM", and
    // non-finite input gives empty text.
    long long ms = std::llround(std::fabs(days - std::trunc(days)) * kMsPerDay) % kMsPerDay;
    const long long hour = ms / 3'600'000;
    const long long h12 = hour % 12 == 0 ? 12 : hour % 12;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld %s", h12, ms / 60'000 % 60, ms / 1000 % 60,
                  hour < 12 ? "AM" : "PM");
    return buf;
}

// Each line followed by CR LF, as a string list's text is.
std::string linesText(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

QString className(const QObject& object) {
    return QString::fromLatin1(object.metaObject()->className());
}

tlogtest& watchLogger() {
    return zorvCFG("TWatch");
}

}  // namespace

// Objects of class tIPCHecker are excluded by default; the match ignores case.
TWatch::TWatch() : ex_{QStringLiteral("tIPCHecker")} {
    watchLogger().Send("Watches created", xNormal);
}

TWatch::~TWatch() {
    Stop();
}

void TWatch::Stop() {
    std::thread thread;
    {
        std::lock_guard lock(threadMutex_);
        kill_.store(true);
        wake_.notify_all();
        // The thread is moved out under the lock and started_ stays true until the end, so
        // setenabled cannot start a second thread while this one is being joined.
        thread = std::move(thread_);
    }
    if (thread.joinable()) {
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();  // stopped from its own update event: the loop ends on its own
            return;
        }
        // Joined outside threadMutex_, because the loop's wait needs that lock to wake and finish.
        thread.join();
    }
    std::lock_guard lock(threadMutex_);
    // Flags are reset only after the thread has ended, so a later setenabled(true) starts a fresh
    // thread.
    enabled_.store(false);
    started_.store(false);
    kill_.store(false);
}

void TWatch::setenabled(bool value) {
    watchLogger().Send("Watches", value, xNormal);
    std::lock_guard lock(threadMutex_);
    // exchange returns the old value, so repeating the current state does nothing besides the log
    // line.
    if (enabled_.exchange(value) == value) return;
    wake_.notify_all();
    // Disabling only wakes the loop, which then exits because Enabled() is false; a thread is
    // started only when enabling and none has been started.
    if (!value || started_.load()) return;
    started_.store(true);
    thread_ = std::thread([this] { run(); });
}

void TWatch::setkill(bool value) {
    kill_.store(value);
    std::lock_guard lock(threadMutex_);
    // Notifying under threadMutex_ keeps the wakeup from landing between the waiter's check of
    // kill and its wait.
    wake_.notify_all();
}

void TWatch::run() {
    kq::nameThisThread("watch thread");
    while (Enabled() && !kill()) {
        Pass();
        kq::log::NotifyEvent handler;
        {
            std::lock_guard lock(mutex_);
            // The handler is copied under mutex_ and called without it, so it may call setOnUpdate
            // or other members that take mutex_.
            handler = onUpdate_;
        }
        if (handler) {
            kq::log::logCallOnUi([&] {
                try {
                    handler(this);
                } catch (const std::exception& e) {
                    watchLogger().error("twatch.onupdate", e.what());
                } catch (...) {
                    watchLogger().error("twatch.onupdate", "unknown exception");
                }
            });
        }
        // An interval of 0 or less still sleeps 1 ms; kill or disable ends the sleep early.
        const auto sleep = std::chrono::milliseconds(std::max(1, interval()));
        std::unique_lock lock(threadMutex_);
        wake_.wait_for(lock, sleep, [this] { return kill() || !Enabled(); });
    }
}

QStringList TWatch::allvalues() const {
    std::lock_guard lock(mutex_);
    QStringList lines;
    // Only the text is copied; index i here matches allvaluesObject(i).
    for (const auto& line : allvalues_) lines << line.text;
    return lines;
}

QObject* TWatch::allvaluesObject(int index) const {
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= allvalues_.size()) return nullptr;
    // Null when the index is out of range or the object has been destroyed, since the entry holds
    // a QPointer.
    return allvalues_[static_cast<std::size_t>(index)].object.data();
}

QStringList TWatch::ex() const {
    std::lock_guard lock(mutex_);
    return ex_;
}

void TWatch::setex(const QStringList& names) {
    std::lock_guard lock(mutex_);
    ex_ = names;
}

bool TWatch::excluded(const QString& name) const {
    std::lock_guard lock(mutex_);
    return ex_.contains(name, Qt::CaseInsensitive);
}

void TWatch::setmsgwatch(std::unique_ptr<TMsgWatch> watch) {
    // Only the first non-null watch is taken; this object owns it and lists it like any added
    // object.
    if (!watch || msgwatch_.load()) return;
    TMsgWatch* raw = watch.get();
    ownedMsgwatch_ = std::move(watch);
    msgwatch_.store(raw);
    AddObject(raw);
}

void TWatch::setOnUpdate(kq::log::NotifyEvent handler) {
    std::lock_guard lock(mutex_);
    onUpdate_ = std::move(handler);
}

void TWatch::AddObject(QObject* object) {
    if (!object) return;
    try {
        // Excluded classes are skipped silently; otherwise the class's marked properties are
        // cached and the object is listed once, with duplicates ignored.
        if (excluded(className(*object))) return;
        // Holding passMutex_ makes the add wait for a running pass to finish.
        std::lock_guard passLock(passMutex_);
        AddClass(object);
        std::lock_guard lock(mutex_);
        const bool listed = std::any_of(objects_.begin(), objects_.end(),
                                        [object](const Entry& e) { return e.key == object; });
        if (!listed) objects_.push_back({object, QPointer<QObject>(object), {}});
    } catch (const std::exception& e) {
        watchLogger().error("twatch.addobject exception", e.what());
    } catch (...) {
        watchLogger().error("twatch.addobject exception", "unknown exception");
    }
}

void TWatch::AddClass(QObject* object) {
    if (!object) return;
    const std::string name = object->metaObject()->className();
    {
        std::lock_guard lock(mutex_);
        // Each class is scanned once; the scan runs outside mutex_, and emplace keeps whichever
        // list was stored first if two adds race.
        if (classes_.count(name)) return;
    }
    QStringList marked;
    for (const kq::refl::Property* p : kq::refl::propertiesOf(*object).published())
        if (p->hasAttribute("TW")) marked << QString::fromStdString(p->name());
    std::lock_guard lock(mutex_);
    classes_.emplace(name, std::move(marked));
}

bool TWatch::RemoveObject(QObject* object) {
    std::lock_guard passLock(passMutex_);
    std::lock_guard lock(mutex_);
    // True when the object was listed; its lines already in allvalues are kept.
    return std::erase_if(objects_, [object](const Entry& e) { return e.key == object; }) > 0;
}

bool TWatch::clear(bool disable) {
    // Polls the pass lock: passes are short, and a plain try_lock is what every checker knows.
    std::unique_lock passLock(passMutex_, std::defer_lock);
    const auto until = std::chrono::steady_clock::now() + kClearWait;
    // Polls every 1 ms for at most kClearWait; if a pass still holds the lock, the lists are
    // cleared anyway and false is returned.
    while (!passLock.try_lock() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool waited = passLock.owns_lock();
    if (!waited) watchLogger().error("twatch.clear had to stop waiting");
    if (disable) setenabled(false);
    std::lock_guard lock(mutex_);
    allvalues_.clear();
    objects_.clear();
    return waited;
}

std::string TWatch::GetObjName(QObject* object) {
    if (!object) return {};
    try {
        if (const auto* p = kq::refl::propertiesOf(*object).find("name")) {
            std::string name;
            // A readable, non-empty "name" property wins; read errors are logged and fall through
            // to the class name.
            if (p->readText(*object, name) && !name.empty()) return name;
        }
    } catch (const std::exception& e) {
        watchLogger().error("Watches get name", e.what());
    } catch (...) {
        watchLogger().error("Watches get name", "unknown exception");
    }
    const std::string cls = object->metaObject()->className();
    int n = 0;
    {
        std::lock_guard lock(mutex_);
        n = ++counts_[lowerAscii(cls)];
    }
    // Unnamed objects are numbered per class, ignoring case, within a pass: the first Foo is
    // "Foo", the second "Foo1", the third "Foo2".
    return n == 1 ? cls : cls + decimal(n - 1);
}

// The first rule that applies: empty gives ""; a text its text; a string list its lines, each
// followed by CR LF; an integer (a colour too) its decimal text; an object "<" + class name +
// ">"; an enumeration or a Boolean the name of its value ("True"/"False"); a set the names of
// its members in brackets; a floating-point number its shortest text with '.'. A date-time type
// shows the time of day ("h:mm:ss AM") instead. An empty result is "(blank)".
std::string TWatch::Valstr(const kq::refl::Value& value, std::string_view typeName,
                           const kq::refl::EnumInfo* enumInfo) {
    // Any type name containing "tdatetime" once lowered, such as "TDateTime", shows numbers as a
    // time of day.
    const bool timeOnly = lowerAscii(std::string(typeName)).find("tdatetime") != std::string::npos;
    std::string text = std::visit(
        [&](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return {};
            } else if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, char16_t>) {
                return QString(QChar(v)).toStdString();
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                return linesText(v);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                // For a set holding members named A and C the result is "[A,C]"; an empty set
                // gives "[]".
                if (enumInfo && enumInfo->isSet()) {
                    std::string s = "[";
                    for (auto name : enumInfo->namesIn(v)) {
                        if (s.size() > 1) s += ',';
                        s += name;
                    }
                    return s + "]";
                }
                if (enumInfo)
                    if (auto name = enumInfo->nameOf(v)) return std::string(*name);
                return timeOnly ? timeOfDay(static_cast<double>(v)) : decimal(v);
            } else if constexpr (std::is_same_v<T, TAlphaColor>) {
                return decimal(static_cast<long long>(v.value));
            } else if constexpr (std::is_same_v<T, QObject*>) {
                if (!v) return {};
                return std::string("<") + v->metaObject()->className() + ">";
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? "True" : "False";
            } else if constexpr (std::is_same_v<T, double>) {
                return timeOnly ? timeOfDay(v) : FloatToStr(v);
            } else if constexpr (std::is_same_v<T, TDateTime>) {
                return timeOfDay(v.days);
            } else {
                return v.value.toString().toStdString();  // a variant
            }
        },
        value);
    return text.empty() ? "(blank)" : text;
}

bool TWatch::SetVal(QObject& object, std::string_view property, const kq::refl::Value& value) {
    try {
        const auto* p = kq::refl::propertiesOf(object).find(property);
        // A missing property, a refused write and a thrown exception all end in the logged failure
        // below.
        if (p && p->write(object, value) == kq::refl::SetStatus::Ok) return true;
    } catch (...) {
        // Reported below like a refused write.
    }
    watchLogger().error("Cannot set val for " + std::string(property));
    return false;
}

bool TWatch::ResetVal(QObject& object, std::string_view property) {
    try {
        const auto* p = kq::refl::propertiesOf(object).find(property);
        if (!p) return false;
        // Only integer kinds reset to 0 and floats to 0.0; other kinds, or a missing property,
        // return false without a log line.
        switch (p->kind()) {
            case kq::refl::PropertyKind::Integer:
            case kq::refl::PropertyKind::Int64:
                return SetVal(object, property, std::int64_t{0});
            case kq::refl::PropertyKind::Float:
                return SetVal(object, property, 0.0);
            default:
                return false;
        }
    } catch (...) {
        watchLogger().error("Cannot reset val for " + std::string(property));
        return false;
    }
}

std::vector<std::pair<QObject*, QStringList>> TWatch::objects() const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<QObject*, QStringList>> out;
    // Destroyed objects appear with a null pointer rather than being dropped.
    for (const auto& e : objects_) out.emplace_back(e.object.data(), e.lines);
    return out;
}

std::map<std::string, QStringList> TWatch::classes() const {
    std::lock_guard lock(mutex_);
    return classes_;
}

std::map<std::string, int> TWatch::counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

void TWatch::setLine(QStringList& lines, const QString& name, const QString& line) {
    const QString prefix = name + '=';
    // Matching on "name=" keeps "count" from replacing a line for "counter".
    for (auto& existing : lines)
        if (existing.startsWith(prefix)) {
            existing = line;
            return;
        }
    lines << line;
}

void TWatch::watchObject(QObject& object, const std::string& name, const QStringList& marked) {
    const auto& props = kq::refl::propertiesOf(object);
    for (const QString& propName : marked) {
        const kq::refl::Property* p = props.find(propName.toStdString());
        if (!p) continue;
        // The property is read and formatted before mutex_ is taken, so a slow getter never holds
        // the lists.
        const kq::refl::Value value = p->read(object);
        const QString text =
            QString::fromStdString(Valstr(value, lowerAscii(p->typeName()), p->enumInfo()));
        const QString own = propName + '=' + text;
        const QString fullName = QString::fromStdString(name) + '.' + propName;
        std::lock_guard lock(mutex_);
        for (auto& e : objects_)
            if (e.key == &object) setLine(e.lines, propName, own);
        // For an object named Main with count 5, its own line is "count=5" and the flat line
        // "Main.count=5"; each replaces an earlier line with the same name.
        const QString line = fullName + '=' + text;
        const QString prefix = fullName + '=';
        auto it = std::find_if(allvalues_.begin(), allvalues_.end(),
                               [&](const Line& l) { return l.text.startsWith(prefix); });
        if (it != allvalues_.end())
            *it = {line, QPointer<QObject>(&object)};
        else
            allvalues_.push_back({line, QPointer<QObject>(&object)});
    }
}

void TWatch::Pass() {
    std::lock_guard passLock(passMutex_);
    std::vector<std::pair<QObject*, QPointer<QObject>>> watched;
    {
        std::lock_guard lock(mutex_);
        if (objects_.empty()) return;
        for (const auto& e : objects_) watched.emplace_back(e.key, e.object);
        // Clearing counts_ restarts generated names each pass, so an unnamed object keeps its
        // number while the list order holds.
        counts_.clear();
    }
    working_.store(true);
    std::vector<QObject*> setAside;
    for (const auto& [key, pointer] : watched) {
        QObject* object = pointer.data();
        if (!object) {
            // A destroyed object is counted and skipped but stays listed; only objects whose
            // reading threw are removed below.
            nilcount_.fetch_add(1);
            continue;
        }
        try {
            const std::string name = GetObjName(object);
            QStringList marked;
            {
                std::lock_guard lock(mutex_);
                auto it = classes_.find(object->metaObject()->className());
                if (it != classes_.end()) marked = it->second;
            }
            if (!name.empty() && !marked.isEmpty()) watchObject(*object, name, marked);
        } catch (const std::exception& e) {
            watchLogger().error("twatche.execute", e.what());
            // The key is kept instead of the pointer, so the entry can still be matched if the
            // object is gone by then.
            setAside.push_back(key);
        } catch (...) {
            watchLogger().error("twatche.execute", "unknown exception");
            setAside.push_back(key);
        }
    }
    if (!setAside.empty()) {
        watchLogger().Send("Removals", static_cast<long long>(setAside.size()), xNormal);
        {
            std::lock_guard lock(mutex_);
            std::erase_if(objects_, [&](const Entry& e) {
                return std::find(setAside.begin(), setAside.end(), e.key) != setAside.end();
            });
        }
        watchLogger().Send("Done Removals", xNormal);
    }
    lastUpdate_.store(TDateTime::now().days);
    working_.store(false);
}

namespace {

std::atomic<TWatch*>& processWatch() {
    static std::atomic<TWatch*> watch{nullptr};
    return watch;
}

}  // namespace

TWatch* kq::log::watchThread() {
    // The acquire load pairs with the release store in makeWatchThread, so a non-null result comes
    // with its message watch already attached.
    return processWatch().load(std::memory_order_acquire);
}

TWatch& kq::log::makeWatchThread() {
    static std::mutex mutex;
    // The mutex makes concurrent first calls create a single instance; later calls return the
    // registered one.
    std::lock_guard lock(mutex);
    if (TWatch* watch = kq::log::watchThread()) return *watch;
    static kq::NoDestructor<TWatch> watch;  // loggers on any thread may count into it
    watch->setmsgwatch(std::make_unique<TMsgWatch>());
    processWatch().store(&*watch, std::memory_order_release);
    return *watch;
}

void kq::log::stopWatchThread() {
    TWatch* watch = kq::log::watchThread();
    if (!watch) return;
    // The instance stays registered after stopping, so watchThread still returns it.
    watch->Stop();
}
