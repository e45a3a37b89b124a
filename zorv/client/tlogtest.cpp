/*
 * Keeps every logger in one process-wide registry and implements the logger's sending, binding and
 * connection. Class loggers are found by exact name, per-object loggers by object address, and the
 * master logger is held on its own; all of them are made on first request and never freed. Each
 * send goes through deliver, which checks the global stop flag and the enabled state, builds a
 * record only when the level passes the facade's floor, then keeps and counts it. Whether a logger
 * is enabled comes from the configuration entry that bind attaches, or from its own flag when none
 * is attached. Registry methods show bind's message only after releasing the registry lock, and
 * setHandlers takes the registry lock before each logger's own mutex.
 */
#include "zorv/client/tlogtest.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <algorithm>
#include <charconv>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/text/ascii_text.h"
#include "platform/text/no_destructor.h"
#include "zorv/client/decimal_text.h"
#include "zorv/client/log_environment_calls.h"
#include "zorv/client/tlogcfg.h"
#include "zorv/client/twatch.h"
#include "zorv/client/zorvlog.h"

using kq::log::decimal;
using kq::log::LevelWord;
using kq::log::LogBytes;
using kq::log::logConfig;
using kq::log::LogRecord;
using kq::log::LogTransportSink;
using kq::log::LogValue;
using kq::log::makeWatchThread;
using kq::log::stopWatchThread;
using kq::log::toRecordLevel;
using kq::log::watchThread;
using kq::log::zorvDisabled;
using kq::log::zorvOf;
using kq::text::lowerAscii;

namespace {

// Incremented by After for every logger, reset by startLoggingClient and read by
// ZorvGlobalMsgCount; atomic arithmetic wraps past INT32_MAX instead of overflowing.
std::atomic<std::int32_t> gGlobalMsgCount{0};
// Set by stopLoggingClient and cleared by startLoggingClient; while it is set, deliver returns
// before keeping or counting anything.
std::atomic<bool> gStopped{false};

}  // namespace

// The process-wide registry (lol), the per-object loggers (olo) and the master logger. Made on
// first use and never freed, so loggers handed out stay valid for late calls.
struct kq::log::LoggerRegistry {
    // Guards the maps, the set and master; newest is atomic and is read without it.
    std::recursive_mutex mutex;
    // std::less<> lets find take a string_view without building a key; lookup is exact and
    // case-sensitive.
    std::map<std::string, std::unique_ptr<tlogtest>, std::less<>> loggers;
    // Lower-cased on insert and on lookup, so forObject and isLoo ignore ASCII case.
    std::set<std::string> perObjectClasses;  // lower-cased
    // Per-object loggers by the object's address, each with a guard that clears when its object
    // is destroyed: an entry whose guard no longer names the object at that address belongs to
    // an object that is gone, and a new object there (of any class) gets a new logger. A
    // logger of a gone object is kept, as every logger is, but forgets its object.
    struct PerObject {
        QPointer<QObject> owner;
        std::unique_ptr<tlogtest> logger;
    };
    // Keyed by address only, so a reused address is told apart through the entry's owner guard.
    std::map<const QObject*, PerObject> perObject;
    // Loggers of destroyed objects move here when their address is reused, so references already
    // handed out stay valid.
    std::vector<std::unique_ptr<tlogtest>> perObjectGone;
    // One counter for all classes: the first registered object binds "Foo.0", then a "Bar" object
    // binds "Bar.1".
    long long perObjectMade = 0;
    std::unique_ptr<tlogtest> master;
    // The logger made last; the viewer's text commands go to it (see routeCommandsToNewest).
    std::atomic<tlogtest*> newest{nullptr};

    // The first use also hooks the registry into the facade, once: a logger's construction
    // changes nothing outside the registry.
    static LoggerRegistry& get() {
        // A function-local static is initialised once even under concurrent calls, so the commands
        // hook is installed exactly once.
        static LoggerRegistry& r = []() -> LoggerRegistry& {
            static kq::NoDestructor<LoggerRegistry> made;
            routeCommandsToNewest(*made);
            return *made;
        }();
        return r;
    }

    // When a record first reaches a transport, the logger made last before it handles the
    // viewer's text commands on that transport.
    static void routeCommandsToNewest(LoggerRegistry& registry) {
        // The callback reads newest each time it runs, not when it is installed; before any logger
        // exists it leaves commands unrouted.
        zorvLog::setOnLoggerCreate([&registry](LogTransportSink*) {
            tlogtest* logger = registry.newest.load();
            if (!logger) return;
            // The raw pointer stays valid because loggers are never freed.
            zorvLog::setOnJx7Cmd([logger](const std::string& command, std::string& reply) {
                logger->jx7CmdIn(command, reply);
            });
        });
    }

    // Under `mutex`.
    tlogtest* make() {
        // The caller wraps the pointer in a unique_ptr at once, still under the registry mutex.
        auto* logger = new tlogtest;
        newest.store(logger);
        return logger;
    }

    tlogtest& byName(std::string_view name) {
        tLogCFG& store = logConfig();  // created and loaded before our lock: the loader may log
        std::string message;
        tlogtest* logger = nullptr;
        {
            std::lock_guard lock(mutex);
            auto it = loggers.find(name);
            // An existing logger is returned without binding again, so repeated lookups only cost
            // the map search.
            if (it != loggers.end()) return *it->second;
            logger = make();
            loggers.emplace(std::string(name), std::unique_ptr<tlogtest>(logger));
            // Binding runs under the lock so that no other thread can get the logger before it is
            // bound.
            message = logger->bind(std::string(name), store);
        }
        if (!message.empty()) kq::log::logShowMessage(message);
        return *logger;
    }

    tlogtest& masterLogger() {
        tLogCFG& store = logConfig();
        std::string message;
        tlogtest* logger = nullptr;
        {
            std::lock_guard lock(mutex);
            // The master is held apart from loggers, so byName("MASTER") finds a different logger
            // and setHandlers' loop does not reach it.
            if (master) return *master;
            master.reset(make());
            logger = master.get();
            logger->ownEnabled_.store(true);
            message = logger->bind("MASTER", store);
        }
        if (!message.empty()) kq::log::logShowMessage(message);
        return *logger;
    }

    tlogtest* forObject(const QObject& object, const std::string& className) {
        tLogCFG& store = logConfig();
        std::string message;
        tlogtest* logger = nullptr;
        {
            std::lock_guard lock(mutex);
            // An unregistered class gives null, and zorvOf then falls back to the class logger.
            if (!perObjectClasses.count(lowerAscii(className))) return nullptr;
            auto it = perObject.find(&object);
            if (it != perObject.end()) {
                // The QPointer is cleared when its object is destroyed, so it still equals &object
                // only while the original object lives.
                if (it->second.owner.data() == &object) return it->second.logger.get();
                // Moved, not freed: earlier callers may still hold this logger.
                perObjectGone.push_back(std::move(it->second.logger));
                perObject.erase(it);
            }
            logger = make();
            // Only read (dumped, watched): the logger never changes its owner.
            logger->ownerObject_ = const_cast<QObject*>(&object);
            perObject.emplace(&object,
                              PerObject{logger->ownerObject_, std::unique_ptr<tlogtest>(logger)});
            message = logger->bind(className + "." + decimal(perObjectMade++), store);
        }
        if (!message.empty()) kq::log::logShowMessage(message);
        return logger;
    }
};

tlogtest::tlogtest() : QObject(nullptr), Dev_{"KQ-DEV01", "KQ-BUILD01", "192.168.10.20"} {}

// Sets the name and attaches the configuration entry; calling it again rebinds the logger to
// another entry.
std::string tlogtest::bind(const std::string& name, tLogCFG& store) {
    {
        std::lock_guard lock(mutex_);
        OwnerClass_ = name;
    }
    if (name.empty()) {
        // With no entry attached, Enabled falls back to ownEnabled_.
        MyCFG_.store(nullptr);
        return "This should never happen";
    }
    tLogClassCFG& entry = store.GetClass(name);
    // Copied so the logger keeps the entry's state even if it is later unbound.
    ownEnabled_.store(entry.enable());
    MyCFG_.store(&entry);
    entry.setLogger(this);
    // Only the name "MASTER" registers with the store as master; a previous master there yields
    // the message.
    if (name == "MASTER" && store.exchangeMaster(this) != nullptr)
        return "This should never happen either";
    return {};
}

bool tlogtest::Enabled() const {
    // Order: global switch first, then the attached entry, then the logger's own flag.
    if (zorvDisabled()) return false;
    if (tLogClassCFG* cfg = MyCFG_.load()) return cfg->enable();
    return ownEnabled_.load();
}

void tlogtest::setEnabled(bool on) {
    ownEnabled_.store(on);
    // Writing the entry changes the state for every logger attached to that same entry.
    if (tLogClassCFG* cfg = MyCFG_.load()) cfg->setEnable(on);
}

std::string tlogtest::OwnerClass() const {
    std::lock_guard lock(mutex_);
    return OwnerClass_;
}

void tlogtest::setOwnerClass(const std::string& name) {
    std::string message = bind(name, logConfig());
    if (!message.empty()) kq::log::logShowMessage(message);
}

void tlogtest::After() {
    // Relaxed: the counters are only read on their own and order no other memory.
    msgcount_.fetch_add(1, std::memory_order_relaxed);
    gGlobalMsgCount.fetch_add(1, std::memory_order_relaxed);  // wraps at 32 bits
    if (TWatch* watch = watchThread())
        if (TMsgWatch* messages = watch->msgwatch()) messages->msg();
}

// Every send path: nothing at all when disabled or stopped; the record is handed on only when
// it passes the floor, but an enabled call is always kept (when asked) and counted.
template <class Build>
void tlogtest::deliver(TLevel level, Build build) {
    if (gStopped.load() || !Enabled()) return;
    LogRecord record;
    try {
        TxLogLevel rl = toRecordLevel(level);
        // When the floor rejects the level or build throws, record stays default-constructed, yet
        // DoMsg, After and logCounted still run with it.
        if (zorvLog::passesFloor(rl)) record = build(rl);
    } catch (...) {
        // Logging never reports failure to its caller.
    }
    DoMsg(record);
    After();
    kq::log::logCounted(*this, record);
}

void tlogtest::Send(const LogValue& value, TLevel level) {
    // OwnerClass() locks mutex_ inside build, which runs only after the enabled check has passed.
    deliver(level,
            [&](TxLogLevel rl) { return zorvLog::SendText(value.toText(), rl, "", OwnerClass()); });
}

void tlogtest::Send(std::string_view name, const LogValue& value, TLevel level) {
    deliver(level, [&](TxLogLevel rl) {
        return zorvLog::SendText(std::string(name) + " = " + VariantToStr(value, false), rl, "",
                                 OwnerClass());
    });
}

void tlogtest::Send(const LogValue& value, const QObject& object, TLevel level) {
    deliver(level, [&](TxLogLevel rl) {
        return zorvLog::SendObject(value.toText(), rl, "", &object, OwnerClass());
    });
}

void tlogtest::Send(std::string_view name, const std::vector<std::string>& list) {
    // Always at xinfo; a three-item list named "ids" gives the text "ids (3)".
    deliver(xinfo, [&](TxLogLevel rl) {
        return zorvLog::SendList(
            std::string(name) + " (" + decimal(static_cast<long long>(list.size())) + ")", rl, "",
            &list, OwnerClass());
    });
}

// The error and warn forms count their message once, like any other send.
void tlogtest::error(const LogValue& value, TLevel level) {
    Send(value, level);
}
void tlogtest::error(std::string_view name, const LogValue& value, TLevel level) {
    Send(name, value, level);
}
void tlogtest::error(const LogValue& value, const QObject& object, TLevel level) {
    Send(value, object, level);
}
// The warn forms differ from error only in their default level in the header.
void tlogtest::warn(const LogValue& value, TLevel level) {
    Send(value, level);
}
void tlogtest::warn(std::string_view name, const LogValue& value, TLevel level) {
    Send(name, value, level);
}
void tlogtest::warn(const LogValue& value, const QObject& object, TLevel level) {
    Send(value, object, level);
}

void tlogtest::Init(const std::string& server, const std::string& service, int port) {
    try {
        std::string uri = "tcp://" + server + ":" + decimal(port);
        zorvLog::Connect(uri, service);
        {
            std::lock_guard lock(mutex_);
            // Stored only after Connect returns, so a throwing Connect leaves the previous values
            // in place.
            LogURI_ = uri;
            server_ = server;
            service_ = service;
        }
        zorvLog::SetLogLevel(TxLogLevel::Info);
        // Enabling before the Send below is needed, or deliver would drop the info text.
        setEnabled(true);
        Send(getInfoStr(), xNormal);
        if (TWatch* watch = watchThread())
            if (TMsgWatch* messages = watch->msgwatch()) messages->setconnected(TDateTime::now());
    } catch (const std::exception& e) {
        kq::log::logShowMessage(std::string("Zorv init failed ") + e.what());
    } catch (...) {
        kq::log::logShowMessage("Zorv init failed ");
    }
    // What was logged before now (a settings file that failed to load) follows the info text.
    zorvLog::ReleaseHeld();
}

void tlogtest::init() {
    Init(DefaultHost, "test", 7337);
}

void tlogtest::InitNoInfo(const std::string& server, const std::string& service, int port) {
    // The flag stays set after Init, so later getInfoStr builds also leave out the facts lines.
    setNoInfo(true);
    Init(server, service, port);
}

std::string tlogtest::server() const {
    std::lock_guard lock(mutex_);
    return server_;
}
std::string tlogtest::service() const {
    std::lock_guard lock(mutex_);
    return service_;
}
std::string tlogtest::LogURI() const {
    std::lock_guard lock(mutex_);
    return LogURI_;
}
void tlogtest::setServer(const std::string& value) {
    std::lock_guard lock(mutex_);
    server_ = value;
}
void tlogtest::setService(const std::string& value) {
    std::lock_guard lock(mutex_);
    service_ = value;
}
void tlogtest::setLogURI(const std::string& value) {
    std::lock_guard lock(mutex_);
    LogURI_ = value;
}
std::string tlogtest::ownerName() const {
    std::lock_guard lock(mutex_);
    return ownerName_;
}
void tlogtest::setOwnerName(const std::string& value) {
    std::lock_guard lock(mutex_);
    ownerName_ = value;
}
QStringList tlogtest::watches() const {
    std::lock_guard lock(mutex_);
    return watches_;
}
void tlogtest::setWatches(const QStringList& lines) {
    std::lock_guard lock(mutex_);
    watches_ = lines;
}
QStringList tlogtest::IPs() const {
    std::lock_guard lock(mutex_);
    return IPs_;
}
void tlogtest::setIPs(const QStringList& list) {
    std::lock_guard lock(mutex_);
    IPs_ = list;
}
QStringList tlogtest::LC() const {
    std::lock_guard lock(mutex_);
    return LC_;
}
void tlogtest::setLC(const QStringList& lines) {
    std::lock_guard lock(mutex_);
    LC_ = lines;
}
std::vector<std::string> tlogtest::Dev() const {
    std::lock_guard lock(mutex_);
    return Dev_;
}
QStringList tlogtest::DevList() const {
    QStringList out;
    for (const auto& d : Dev()) out << QString::fromStdString(d);
    return out;
}
// The vector is built before the lock is taken, so the lock is held only for the move.
void tlogtest::setDev(const QStringList& list) {
    std::vector<std::string> dev;
    for (const auto& d : list) dev.push_back(d.toStdString());
    std::lock_guard lock(mutex_);
    Dev_ = std::move(dev);
}

std::string tlogtest::getInfoStr() {
    {
        std::lock_guard lock(mutex_);
        if (infoStr_) {
            // A cached text is pushed to the facade again on every call.
            zorvLog::setLoggerInfoStr(*infoStr_);
            return *infoStr_;
        }
    }
    // Gathered outside the lock: the facts object may log through this very logger.
    bool withFacts = !noInfo();
    kq::log::LogFacts facts = kq::log::currentLogFacts(withFacts);
    // Device "PC1" and user "ann" start the text with "!n=PC1 (ann)", then "cpu=PC1"; every line
    // ends in CRLF.
    std::string text = "!n=" + facts.deviceName + " (" + facts.userName + ")\r\n";
    text += "cpu=" + facts.deviceName + "\r\n";
    text += "user=" + facts.userName + "\r\n";
    text += "exe=" + facts.exePath + "\r\n";
    if (withFacts)
        for (const auto& line : facts.lines) text += line + "\r\n";
    std::lock_guard lock(mutex_);
    // Two threads may both build the text; the first one to take the lock stores it and the others
    // return that stored text.
    if (!infoStr_) infoStr_ = std::move(text);  // the first text built wins
    zorvLog::setLoggerInfoStr(*infoStr_);
    return *infoStr_;
}

void tlogtest::setInfoStr(const std::string& text) {
    std::lock_guard lock(mutex_);
    infoStr_ = text;
}

std::string tlogtest::getcpu() const {
    const std::string device = kq::log::currentLogFacts(false).deviceName;
    return QString::fromStdString(device).toUpper().toStdString();
}

bool tlogtest::getisdev() const {
    const std::vector<std::string> dev = Dev();
    // An empty value never matches, so a missing device name or IP cannot equal an empty Dev
    // entry.
    auto matches = [&dev](const std::string& value) {
        QString v = QString::fromStdString(value);
        return !value.empty() && std::any_of(dev.begin(), dev.end(), [&](const std::string& d) {
            return QString::fromStdString(d).compare(v, Qt::CaseInsensitive) == 0;
        });
    };
    // Short-circuits: the IP is fetched only when the device name does not match.
    return matches(getcpu()) || matches(kq::log::currentLogFacts(true).deviceIP);
}

void tlogtest::jx7CmdIn(const std::string& command, std::string& reply) {
    (void)reply;
    // Every command is echoed, unknown ones included, before it is handled.
    Send("CommandIn " + command, xNormal);
    // Lower-cased so that "Quit" and "QUIT" also match.
    std::string lower = lowerAscii(command);
    if (lower == "quit") {
        Send("Application.Terminate", xNormal);
        kq::log::logRequestQuit();
    } else if (lower == "init") {
        Send(getInfoStr(), xNormal);
    }
}

// Level 1 falls through to the default and gives an empty word, like any unknown level.
std::string kq::log::LevelWord(int recordLevel) {
    switch (recordLevel) {
        case 0:
            return "Info";
        case 2:
            return "Warning";
        case 3:
            return "Error";
        default:
            return {};
    }
}

namespace {
// Set while a thread runs gSent's handlers: records they cause skip the handlers, so a
// handler that throws on every record cannot recurse through its own error line.
thread_local bool tInGSent = false;
}  // namespace

void tlogtest::gSent(const std::string& message, int level, const std::string& service,
                     int dataFormat, const LogBytes& data) {
    if (tInGSent) return;
    LogSentEvent full;
    LogSentSimpleEvent simple;
    {
        std::lock_guard lock(mutex_);
        // The handlers are copied under the lock and called outside it, so a handler that sets
        // handlers or logs does not block on mutex_.
        full = onLogSent_;
        simple = onLogSentSimples_;
    }
    if (!full && !simple) return;
    std::string word = LevelWord(level);
    std::string failure;
    // Still set when the error below is sent, so that record skips the handlers too; it is cleared
    // afterwards.
    tInGSent = true;
    try {
        if (full) full(message, word, service, dataFormat, data);
        if (simple) simple(message, word);
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown exception";
    }
    // zorvOf picks the logger by this object's Qt class name, or its per-object logger when that
    // class is registered.
    if (!failure.empty()) zorvOf(*this).error("gsent", failure, xError);
    tInGSent = false;
}

void tlogtest::setOnLogSent(LogSentEvent handler) {
    {
        std::lock_guard lock(mutex_);
        onLogSent_ = std::move(handler);
    }
    // The hook captures this, which stays valid because loggers are never freed.
    zorvLog::setOnSend(
        [this](const std::string& message, int level, const std::string& service, int dataFormat,
               const LogBytes& data) { gSent(message, level, service, dataFormat, data); });
}

void tlogtest::setOnLogSentSimples(LogSentSimpleEvent handler) {
    {
        std::lock_guard lock(mutex_);
        onLogSentSimples_ = std::move(handler);
    }
    zorvLog::setOnSend(
        [this](const std::string& message, int level, const std::string& service, int dataFormat,
               const LogBytes& data) { gSent(message, level, service, dataFormat, data); });
}

// Sets the given handlers on this logger and, when it is the master, on every registered one.
void tlogtest::setHandlers(EHEvent* eh, AppLogEvent* appLog) {
    auto apply = [&](tlogtest& logger) {
        // Each logger's mutex is taken while the caller holds the registry mutex.
        std::lock_guard lock(logger.mutex_);
        if (eh) logger.onEH_ = *eh;
        if (appLog) logger.onAppLog_ = *appLog;
    };
    apply(*this);
    auto& r = kq::log::LoggerRegistry::get();
    std::lock_guard lock(r.mutex);
    // Only the master spreads handlers, and only to class loggers; per-object loggers keep their
    // own.
    if (r.master.get() != this) return;
    for (auto& [name, logger] : r.loggers) apply(*logger);
}

void tlogtest::setOnEH(EHEvent handler) {
    setHandlers(&handler, nullptr);
}
void tlogtest::setOnAppLog(AppLogEvent handler) {
    setHandlers(nullptr, &handler);
}
tlogtest::EHEvent tlogtest::onEH() const {
    std::lock_guard lock(mutex_);
    return onEH_;
}
tlogtest::AppLogEvent tlogtest::onAppLog() const {
    std::lock_guard lock(mutex_);
    return onAppLog_;
}

double tlogtest::Clientid() const {
    return zorvLog::GetClientID();
}
bool tlogtest::Connected() const {
    return zorvLog::HasTransport();
}
int tlogtest::State() const {
    return zorvLog::State();
}

void tlogtest::disConnect() {
    zorvLog::Disconnect();
    {
        std::lock_guard lock(mutex_);
        // Clearing the cache makes the next getInfoStr rebuild the text from fresh facts.
        infoStr_.reset();
    }
    setEnabled(false);
}

tlogtest& zorvCFG(std::string_view name) {
    return kq::log::LoggerRegistry::get().byName(name);
}

tlogtest& kq::log::zorvOf(const QObject& object) {
    // The Qt meta-object gives the most-derived class name declared with Q_OBJECT.
    std::string className = object.metaObject()->className();
    if (tlogtest* logger = kq::log::LoggerRegistry::get().forObject(object, className))
        return *logger;
    // The class logger's name is the exact class name, letter case kept.
    return zorvCFG(className);
}

tlogtest& zorv() {
    return kq::log::LoggerRegistry::get().masterLogger();
}

std::int32_t ZorvGlobalMsgCount() {
    return gGlobalMsgCount.load();
}

void kq::log::addPerObjectClass(const std::string& className) {
    auto& r = kq::log::LoggerRegistry::get();
    std::lock_guard lock(r.mutex);
    // A set ignores a duplicate insert.
    r.perObjectClasses.insert(lowerAscii(className));
}

bool isLoo(const std::string& className) {
    auto& r = kq::log::LoggerRegistry::get();
    std::lock_guard lock(r.mutex);
    return r.perObjectClasses.count(lowerAscii(className)) > 0;
}

void kq::log::startLoggingClient() {
    try {
        // Clearing the stop flag first lets the master logger made below send again.
        gStopped.store(false);
        gGlobalMsgCount.store(0);
        // Order: configuration store, watch thread, then master, whose bind needs the store.
        logConfig();
        makeWatchThread();
        zorv();
    } catch (...) {
        // A failed start leaves the program running without logging extras.
    }
}

void kq::log::stopLoggingClient() {
    // The stop flag does not undo loggers already made; it only makes their later sends return at
    // once.
    stopWatchThread();
    gStopped.store(true);
    kq::log::dropLogTransport();
}

bool kq::log::loggingStopped() {
    return gStopped.load();
}
