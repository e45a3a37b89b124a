#include "zorv/client/tlogtest.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <algorithm>
#include <charconv>
#include <exception>
#include <map>
#include <memory>
#include <set>

#include "zorv/client/log_hooks.h"
#include "zorv/client/tlogcfg.h"
#include "zorv/client/zorvlog.h"

namespace {

std::atomic<std::int32_t> gGlobalMsgCount{0};
std::atomic<bool> gStopped{false};

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string decimal(long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

// The process-wide registry (lol), the per-object loggers (olo) and the master logger. Made on
// first use and never freed, so loggers handed out stay valid for late calls.
struct LoggerRegistry {
    std::recursive_mutex mutex;
    std::map<std::string, std::unique_ptr<tlogtest>, std::less<>> loggers;
    std::set<std::string> perObjectClasses;  // lower-cased
    std::map<const QObject*, std::unique_ptr<tlogtest>> perObject;
    std::unique_ptr<tlogtest> master;

    static LoggerRegistry& get() {
        static LoggerRegistry* r = new LoggerRegistry;
        return *r;
    }

    static tlogtest* make() { return new tlogtest; }

    tlogtest& byName(std::string_view name) {
        tLogCFG& store = logConfig();  // created and loaded before our lock: the loader may log
        std::string message;
        tlogtest* logger = nullptr;
        {
            std::lock_guard lock(mutex);
            auto it = loggers.find(name);
            if (it != loggers.end()) return *it->second;
            logger = make();
            loggers.emplace(std::string(name), std::unique_ptr<tlogtest>(logger));
            message = logger->bind(std::string(name), store);
        }
        if (!message.empty()) logShowMessage(message);
        return *logger;
    }

    tlogtest& masterLogger() {
        tLogCFG& store = logConfig();
        std::string message;
        tlogtest* logger = nullptr;
        {
            std::lock_guard lock(mutex);
            if (master) return *master;
            master.reset(make());
            logger = master.get();
            logger->ownEnabled_.store(true);
            message = logger->bind("MASTER", store);
        }
        if (!message.empty()) logShowMessage(message);
        return *logger;
    }

    tlogtest* forObject(const QObject& object, const std::string& className) {
        tLogCFG& store = logConfig();
        std::string message;
        tlogtest* logger = nullptr;
        {
            std::lock_guard lock(mutex);
            if (!perObjectClasses.count(lowerAscii(className))) return nullptr;
            auto it = perObject.find(&object);
            if (it != perObject.end()) return it->second.get();
            auto index = static_cast<long long>(perObject.size());
            logger = make();
            perObject.emplace(&object, std::unique_ptr<tlogtest>(logger));
            message = logger->bind(className + "." + decimal(index), store);
        }
        if (!message.empty()) logShowMessage(message);
        return logger;
    }
};

tlogtest::tlogtest() : Dev_{"KQ-DEV01", "KQ-BUILD01", "192.168.10.20"} {
    // The logger made last before the transport starts handles the viewer's text commands.
    zorvLog::setOnLoggerCreate([this](LogTransportSink*) {
        zorvLog::setOnJx7Cmd(
            [this](const std::string& command, std::string& reply) { jx7CmdIn(command, reply); });
    });
}

std::string tlogtest::bind(const std::string& name, tLogCFG& store) {
    OwnerClass_ = name;
    if (name.empty()) {
        MyCFG_ = nullptr;
        return "This should never happen";
    }
    MyCFG_ = &store.GetClass(name);
    ownEnabled_.store(MyCFG_->enable());
    MyCFG_->setLogger(this);
    if (name == "MASTER" && store.exchangeMaster(this) != nullptr)
        return "This should never happen either";
    return {};
}

bool tlogtest::Enabled() const {
    if (zorvDisabled()) return false;
    if (MyCFG_) return MyCFG_->enable();
    return ownEnabled_.load();
}

void tlogtest::setEnabled(bool on) {
    ownEnabled_.store(on);
    if (MyCFG_) MyCFG_->setEnable(on);
}

void tlogtest::count() {
    msgcount_.fetch_add(1, std::memory_order_relaxed);
    gGlobalMsgCount.fetch_add(1, std::memory_order_relaxed);  // wraps at 32 bits
}

// Every send path: nothing at all when disabled or stopped; the record is handed on only when
// it passes the floor, but an enabled call is always counted.
template <class Build>
void tlogtest::deliver(TLevel level, Build build) {
    if (gStopped.load() || !Enabled()) return;
    LogRecord record;
    try {
        TxLogLevel rl = toRecordLevel(level);
        if (zorvLog::passesFloor(rl)) record = build(rl);
    } catch (...) {
        // Logging never reports failure to its caller.
    }
    count();
    logCounted(*this, record);
}

void tlogtest::Send(const LogValue& value, TLevel level) {
    deliver(level,
            [&](TxLogLevel rl) { return zorvLog::SendText(value.toText(), rl, "", OwnerClass_); });
}

void tlogtest::Send(std::string_view name, const LogValue& value, TLevel level) {
    deliver(level, [&](TxLogLevel rl) {
        return zorvLog::SendText(std::string(name) + " = " + VariantToStr(value, false), rl, "",
                                 OwnerClass_);
    });
}

void tlogtest::Send(const LogValue& value, const QObject& object, TLevel level) {
    deliver(level, [&](TxLogLevel rl) {
        return zorvLog::SendObject(value.toText(), rl, "", &object, OwnerClass_);
    });
}

void tlogtest::Send(std::string_view name, const std::vector<std::string>& list) {
    deliver(xinfo, [&](TxLogLevel rl) {
        return zorvLog::SendList(
            std::string(name) + " (" + decimal(static_cast<long long>(list.size())) + ")", rl, "",
            &list, OwnerClass_);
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
            LogURI_ = uri;
            server_ = server;
            service_ = service;
        }
        zorvLog::SetLogLevel(TxLogLevel::Info);
        setEnabled(true);
        Send(getInfoStr(), xNormal);
    } catch (const std::exception& e) {
        logShowMessage(std::string("Zorv init failed ") + e.what());
    } catch (...) {
        logShowMessage("Zorv init failed ");
    }
}

void tlogtest::init() {
    Init(DefaultHost, "test", 7337);
}

void tlogtest::InitNoInfo(const std::string& server, const std::string& service, int port) {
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

std::string tlogtest::getInfoStr() {
    {
        std::lock_guard lock(mutex_);
        if (infoStr_) {
            zorvLog::setLoggerInfoStr(*infoStr_);
            return *infoStr_;
        }
    }
    // Gathered outside the lock: the facts object may log through this very logger.
    bool withFacts = !noInfo();
    LogFacts facts = currentLogFacts(withFacts);
    std::string text = "!n=" + facts.deviceName + " (" + facts.userName + ")\r\n";
    text += "cpu=" + facts.deviceName + "\r\n";
    text += "user=" + facts.userName + "\r\n";
    text += "exe=" + facts.exePath + "\r\n";
    if (withFacts)
        for (const auto& line : facts.lines) text += line + "\r\n";
    std::lock_guard lock(mutex_);
    if (!infoStr_) infoStr_ = std::move(text);  // the first text built wins
    zorvLog::setLoggerInfoStr(*infoStr_);
    return *infoStr_;
}

void tlogtest::setInfoStr(const std::string& text) {
    std::lock_guard lock(mutex_);
    infoStr_ = text;
}

std::string tlogtest::getcpu() const {
    return QString::fromStdString(currentLogFacts(false).deviceName).toUpper().toStdString();
}

bool tlogtest::getisdev() const {
    auto matches = [this](const std::string& value) {
        QString v = QString::fromStdString(value);
        return !value.empty() && std::any_of(Dev_.begin(), Dev_.end(), [&](const std::string& d) {
            return QString::fromStdString(d).compare(v, Qt::CaseInsensitive) == 0;
        });
    };
    return matches(getcpu()) || matches(currentLogFacts(true).deviceIP);
}

void tlogtest::jx7CmdIn(const std::string& command, std::string& reply) {
    (void)reply;
    Send("CommandIn " + command, xNormal);
    std::string lower = lowerAscii(command);
    if (lower == "quit") {
        Send("Application.Terminate", xNormal);
        logRequestQuit();
    } else if (lower == "init") {
        Send(getInfoStr(), xNormal);
    }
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
        infoStr_.reset();
    }
    setEnabled(false);
}

tlogtest& zorvCFG(std::string_view name) {
    return LoggerRegistry::get().byName(name);
}

tlogtest& zorvOf(const QObject& object) {
    std::string className = object.metaObject()->className();
    if (tlogtest* logger = LoggerRegistry::get().forObject(object, className)) return *logger;
    return zorvCFG(className);
}

tlogtest& zorv() {
    return LoggerRegistry::get().masterLogger();
}

std::int32_t ZorvGlobalMsgCount() {
    return gGlobalMsgCount.load();
}

void addPerObjectClass(const std::string& className) {
    auto& r = LoggerRegistry::get();
    std::lock_guard lock(r.mutex);
    r.perObjectClasses.insert(lowerAscii(className));
}

bool isLoo(const std::string& className) {
    auto& r = LoggerRegistry::get();
    std::lock_guard lock(r.mutex);
    return r.perObjectClasses.count(lowerAscii(className)) > 0;
}

void startLoggingClient() {
    try {
        gStopped.store(false);
        gGlobalMsgCount.store(0);
        logConfig();
        zorv();
    } catch (...) {
        // A failed start leaves the program running without logging extras.
    }
}

void stopLoggingClient() {
    gStopped.store(true);
    zorvLog::setTransport(nullptr);
}

bool loggingStopped() {
    return gStopped.load();
}
