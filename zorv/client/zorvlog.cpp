#include "zorv/client/zorvlog.h"

#include <QMetaObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/protobuf/zlib_codec.h"
#include "platform/text/no_destructor.h"
#include "zorv/client/comma_text.h"
#include "zorv/client/log_environment_calls.h"
#include "zorv/client/log_format.h"
#include "zorv/client/object_dump.h"
#include "zorv/client/tlogcfg.h"

using kq::log::CommaText;
using kq::log::FormatUS;
using kq::log::kMaxZorvMem;
using kq::log::LogBytes;
using kq::log::logConfigIfCreated;
using kq::log::LogRecord;
using kq::log::LogTransportSink;
using kq::log::LogValue;

namespace {

// Which transport a record reached or was handed the broker: the environment install it came
// with, and the number of transports made after a Disconnect (0: the environment's own).
struct TransportId {
    std::uint64_t install = 0;
    std::uint64_t renewal = 0;
    bool operator==(const TransportId&) const = default;
};

// Facade state: created on first use and never freed, so late calls from any thread stay safe.
struct FacadeState {
    std::atomic<int> floor{static_cast<int>(TxLogLevel::Warning)};
    std::atomic<int> maxInstancesPerClass{100};
    std::mutex mutex;  // guards everything below; never held while calling out
    std::string broker = zorvLog::DefaultBroker;
    std::string service = zorvLog::DefaultService;
    bool brokerNamed = false;  // Connect was called: records go to the broker from now on
    // After a Disconnect, for an environment that can make transports: the install whose
    // transport was dropped, and the one made for the records after it (null until one needs it).
    std::uint64_t renewInstall = 0;
    std::uint64_t renewals = 0;
    std::shared_ptr<LogTransportSink> renewed;
    TransportId created;  // the transport a record has reached; install 0: none
    // Broker and service count as changed at each Connect and Disconnect (one more each time);
    // the transport `told` was handed those of change `toldChange`.
    std::uint64_t brokerChange = 1;
    TransportId told;
    std::uint64_t toldChange = 0;
    // The environment records go out with, taken once from the installed one and kept until
    // another is installed, so that a record needs the facade's lock alone.
    std::shared_ptr<const kq::log::InstalledLogEnvironment> environment;
    // Shared, so that a record takes them without copying the functions; null when not set.
    std::shared_ptr<const zorvLog::LoggerCreateHook> onLoggerCreate;
    std::shared_ptr<const zorvLog::SentHook> onSend;
    zorvLog::Jx7CmdHook onJx7Cmd;
    std::string infoStr;
    // Held while a transport is made after a Disconnect, so that only one is made.
    std::mutex makeMutex;
    // The texts kept while zorvLogMem is on; guarded by memMutex.
    std::atomic<bool> keepTexts{false};
    std::mutex memMutex;
    std::deque<std::string> texts;
};

FacadeState& state() {
    static kq::NoDestructor<FacadeState> s;
    return *s;
}

// The installed environment, under the facade's lock. One replaced by a newer install goes into
// `replaced`, for the caller to release outside the lock.
const kq::log::InstalledLogEnvironment& environmentLocked(
    FacadeState& s, std::shared_ptr<const kq::log::InstalledLogEnvironment>& replaced) {
    if (!s.environment || s.environment->install != kq::log::logEnvironmentInstalls()) {
        replaced = std::move(s.environment);
        s.environment = kq::log::installedLogEnvironment();
    }
    return *s.environment;
}

struct Current {
    std::shared_ptr<LogTransportSink> transport;
    TransportId id;
};

// The transport records go to now; under the facade's lock.
Current currentLocked(FacadeState& s, const kq::log::InstalledLogEnvironment& installed) {
    if (s.renewInstall == installed.install) return {s.renewed, {installed.install, s.renewals}};
    return {installed.environment.transport, {installed.install, 0}};
}

// The transport records go to now. After a Disconnect the first caller with `make` has the
// environment make a new one; callers meanwhile wait for it, so only one is made.
Current currentTransport(const kq::log::InstalledLogEnvironment& installed, bool make) {
    auto& s = state();
    std::shared_ptr<LogTransportSink> stale;  // released outside the lock
    {
        std::lock_guard lock(s.mutex);
        if (s.renewInstall != installed.install && s.renewed) stale = std::move(s.renewed);
        Current current = currentLocked(s, installed);
        if (current.transport || !make || s.renewInstall != installed.install) return current;
    }
    std::lock_guard makeLock(s.makeMutex);
    {
        std::lock_guard lock(s.mutex);
        Current current = currentLocked(s, installed);
        if (current.transport || s.renewInstall != installed.install) return current;
    }
    std::shared_ptr<LogTransportSink> fresh;
    try {
        if (installed.environment.newTransport) fresh = installed.environment.newTransport();
    } catch (...) {
        // No transport this time; the next record asks again.
    }
    std::lock_guard lock(s.mutex);
    if (fresh && s.renewInstall == installed.install && !s.renewed) {
        s.renewed = std::move(fresh);
        ++s.renewals;
    }
    return currentLocked(s, installed);
}

// The transport once a record has created it, else null; called outside the facade's lock.
std::shared_ptr<LogTransportSink> createdTransport() {
    const auto installed = kq::log::installedLogEnvironment();
    auto& s = state();
    std::lock_guard lock(s.mutex);
    Current current = currentLocked(s, *installed);
    if (!current.transport || !(s.created == current.id)) return nullptr;
    return current.transport;
}

// Hands the current broker and service to the transport once per change: the first record
// after a Connect, a Disconnect or a new transport waits (bounded) for the connection. A
// transport that throws is asked again with the next record.
void tellBroker(LogTransportSink& transport, TransportId id) {
    auto& s = state();
    std::string broker, service;
    std::uint64_t change = 0;
    {
        std::lock_guard lock(s.mutex);
        if (s.told == id && s.toldChange == s.brokerChange) return;
        broker = s.broker;
        service = s.service;
        change = s.brokerChange;
    }
    transport.Connect(broker, service);
    std::lock_guard lock(s.mutex);
    if (s.brokerChange == change) {
        s.told = id;
        s.toldChange = change;
    }
}

LogRecord emptyRecord() {
    return {};
}

void keepText(const std::string& text) {
    auto& s = state();
    if (!s.keepTexts.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(s.memMutex);
    s.texts.push_back(text);
    while (s.texts.size() > kMaxZorvMem) s.texts.pop_front();
}

// The text of a method entry or exit record.
std::string methodText(const QObject* object, const std::string& methodName) {
    if (!object) return methodName;
    const std::string cls = object->metaObject()->className();
    const QString name = object->objectName();
    if (name.isEmpty()) return cls + "." + methodName;
    return cls + "(" + name.toStdString() + ")." + methodName;
}

}  // namespace

void kq::log::releaseReplacedLogEnvironment() {
    auto& s = state();
    std::shared_ptr<const InstalledLogEnvironment> replaced;  // released outside the lock
    std::lock_guard lock(s.mutex);
    if (s.environment && s.environment->install != logEnvironmentInstalls())
        replaced = std::move(s.environment);
}

TxLogLevel zorvLog::FLogLevel() {
    return static_cast<TxLogLevel>(state().floor.load());
}
void zorvLog::SetLogLevel(TxLogLevel level) {
    state().floor.store(static_cast<int>(level));
}

std::string zorvLog::FBroker() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.broker;
}

std::string zorvLog::FService() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.service;
}

LogRecord zorvLog::Connect(const std::string& broker, const std::string& service) {
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        s.broker = broker;
        s.service = service;
        s.brokerNamed = true;
        ++s.brokerChange;
    }
    return Send("connected", TxLogLevel::Error, service, LOG_FORMAT_CONNECTED, {}, "");
}

void zorvLog::Disconnect() {
    const auto installed = kq::log::installedLogEnvironment();
    std::shared_ptr<LogTransportSink> dropped, stale;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        dropped = currentLocked(s, *installed).transport;
        s.created = {};
        ++s.brokerChange;
        if (installed->environment.newTransport) {
            s.renewInstall = installed->install;
            stale = std::move(s.renewed);
        }
    }
    if (dropped) dropped->Disconnect();
}

void zorvLog::ReleaseHeld() {
    const auto installed = kq::log::installedLogEnvironment();
    if (const auto transport = currentTransport(*installed, false).transport)
        transport->ReleaseHeld();
}

double zorvLog::GetClientID() {
    const auto transport = createdTransport();
    return transport ? transport->ClientID() : 0;
}

int zorvLog::State() {
    const auto transport = createdTransport();
    return transport ? transport->State() : 0;
}

bool zorvLog::HasTransport() {
    return createdTransport() != nullptr;
}

LogRecord zorvLog::Send(const std::string& message, TxLogLevel level, const std::string& service,
                        int dataFormat, LogBytes data, const std::string& logClass,
                        LogBytes messageData) {
    return Send(message, static_cast<int>(level), service, dataFormat, std::move(data), logClass,
                std::move(messageData));
}

LogRecord zorvLog::Send(const std::string& message, int level, const std::string& service,
                        int dataFormat, LogBytes data, const std::string& logClass,
                        LogBytes messageData) {
    auto& s = state();
    LogRecord record;
    record.text = message;
    record.level = level;
    record.dataFormat = dataFormat;
    record.data = std::move(data);
    record.logClass = logClass;
    record.messageData = std::move(messageData);
    record.sent = true;
    // Released outside the lock.
    std::shared_ptr<const kq::log::InstalledLogEnvironment> replaced;
    std::shared_ptr<LogTransportSink> stale;
    Current current;
    std::shared_ptr<const LoggerCreateHook> createHook;
    std::shared_ptr<const SentHook> sentHook;
    bool early = false;
    bool tell = false;
    {
        // Everything a record needs from the facade, taken under one lock.
        std::unique_lock lock(s.mutex);
        const auto& installed = environmentLocked(s, replaced);
        if (s.renewInstall != installed.install && s.renewed) stale = std::move(s.renewed);
        current = currentLocked(s, installed);
        if (!current.transport && s.renewInstall == installed.install) {
            // After a Disconnect: the environment makes the next transport, outside the lock.
            const auto keep = s.environment;
            lock.unlock();
            current = currentTransport(*keep, true);
            lock.lock();
        }
        if (current.transport && !(s.created == current.id)) {
            s.created = current.id;
            createHook = s.onLoggerCreate;
        }
        sentHook = s.onSend;
        early = !s.brokerNamed;
        record.service = service.empty() ? s.service : service;
        tell = !(s.told == current.id && s.toldChange == s.brokerChange);
    }
    LogTransportSink* const transport = current.transport.get();
    try {
        if (createHook && *createHook) (*createHook)(transport);
    } catch (...) {
    }
    if (transport) {
        bool held = false;
        if (early) {
            // Its service is settled when it leaves, after Connect named the real one.
            LogRecord kept = record;
            kept.service = service;
            held = transport->Hold(kept);
        }
        if (!held) {
            if (tell) tellBroker(*transport, current.id);
            transport->Send(record);
        }
    }
    // Error records of classes with an entry are kept there when the store says so.
    if (tLogCFG* store = logConfigIfCreated())
        store->HandleMessage(record.service, record.text, record.level, record.dataFormat,
                             record.data, record.logClass, record.messageData);
    try {
        if (sentHook && *sentHook)
            (*sentHook)(record.text, record.level, record.service, record.dataFormat, record.data);
    } catch (...) {
    }
    keepText(record.text);
    return record;
}

LogRecord zorvLog::SendText(const std::string& message, TxLogLevel level,
                            const std::string& service, const std::string& logClass) {
    if (!passesFloor(level)) return emptyRecord();
    return Send(message, level, service, LOG_FORMAT_NONE, {}, logClass);
}

LogRecord zorvLog::SendBytes(const std::string& message, TxLogLevel level,
                             const std::string& service, LogBytes bytes,
                             const std::string& logClass) {
    if (!passesFloor(level)) return emptyRecord();
    return Send(message, level, service, LOG_FORMAT_MEMORY, std::move(bytes), logClass);
}

LogRecord zorvLog::SendObject(const std::string& message, TxLogLevel level,
                              const std::string& service, const QObject* object,
                              const std::string& logClass, int nestingLimit) {
    if (!passesFloor(level) || !object) return emptyRecord();
    const std::string packed = kq::pb::zlibCompress(ObjectToJson(*object, nestingLimit));
    return Send(message, level, service, LOG_FORMAT_OBJECT, LogBytes(packed.begin(), packed.end()),
                logClass);
}

LogRecord zorvLog::SendList(const std::string& message, TxLogLevel level,
                            const std::string& service, const std::vector<std::string>* list,
                            const std::string& logClass) {
    if (!passesFloor(level) || !list) return emptyRecord();
    std::string text = CommaText(*list);
    return Send(message, level, service, LOG_FORMAT_TSTRINGS, LogBytes(text.begin(), text.end()),
                logClass);
}

LogRecord zorvLog::SendInteger(const std::string& message, long long value, TxLogLevel level,
                               const std::string& service, const std::string& logClass) {
    return SendText(message + " = " + LogValue(value).toText(), level, service, logClass);
}

LogRecord zorvLog::SendBoolean(const std::string& message, bool value, TxLogLevel level,
                               const std::string& service, const std::string& logClass) {
    return SendText(message + (value ? " = True" : " = False"), level, service, logClass);
}

LogRecord zorvLog::SendDouble(const std::string& message, double value, TxLogLevel level,
                              const std::string& service, const std::string& logClass) {
    return SendText(message + " = " + FloatToStr(value), level, service, logClass);
}

LogRecord zorvLog::SendFormat(const std::string& format, const std::vector<LogValue>& args,
                              TxLogLevel level, const std::string& service,
                              const std::string& logClass) {
    if (!passesFloor(level)) return emptyRecord();
    std::string text;
    if (!FormatUS(format, args, text)) text = format;
    return Send(text, level, service, LOG_FORMAT_NONE, {}, logClass);
}

LogRecord zorvLog::SendMemory(const std::string& message, const void* address, long long size,
                              TxLogLevel level, const std::string& service,
                              const std::string& logClass) {
    if (!passesFloor(level) || !address || size <= 0) return emptyRecord();
    const auto* bytes = static_cast<const std::uint8_t*>(address);
    return Send(message, level, service, LOG_FORMAT_MEMORY,
                LogBytes(bytes, bytes + static_cast<std::size_t>(size)), logClass);
}

LogRecord zorvLog::EnterMethod(const std::string& methodName, const std::string& service) {
    return EnterMethod(nullptr, methodName, service);
}

LogRecord zorvLog::EnterMethod(const QObject* object, const std::string& methodName,
                               const std::string& service) {
    return Send(methodText(object, methodName), kEnterMethodLevel, service, LOG_FORMAT_NONE, {},
                "");
}

LogRecord zorvLog::ExitMethod(const std::string& methodName, const std::string& service) {
    return ExitMethod(nullptr, methodName, service);
}

LogRecord zorvLog::ExitMethod(const QObject* object, const std::string& methodName,
                              const std::string& service) {
    return Send(methodText(object, methodName), kExitMethodLevel, service, LOG_FORMAT_NONE, {}, "");
}

int zorvLog::FMaxInstancesPerClass() {
    return state().maxInstancesPerClass.load();
}

void zorvLog::SetMaxInstancesPerClass(int count) {
    state().maxInstancesPerClass.store(count);
}

void zorvLog::setOnLoggerCreate(LoggerCreateHook hook) {
    auto& s = state();
    auto shared = hook ? std::make_shared<const LoggerCreateHook>(std::move(hook)) : nullptr;
    std::lock_guard lock(s.mutex);
    s.onLoggerCreate.swap(shared);  // the old one is released outside the lock
}

void zorvLog::setOnSend(SentHook hook) {
    auto& s = state();
    auto shared = hook ? std::make_shared<const SentHook>(std::move(hook)) : nullptr;
    std::lock_guard lock(s.mutex);
    s.onSend.swap(shared);  // the old one is released outside the lock
}

void zorvLog::setOnJx7Cmd(Jx7CmdHook hook) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.onJx7Cmd = std::move(hook);
}

void zorvLog::RunJx7Cmd(const std::string& command, std::string& reply) {
    Jx7CmdHook hook;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        hook = s.onJx7Cmd;
    }
    try {
        if (hook) hook(command, reply);
    } catch (...) {
        // A failing handler must not stop the transport thread.
    }
}

std::string zorvLog::LoggerInfoStr() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.infoStr;
}

void zorvLog::setLoggerInfoStr(const std::string& text) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.infoStr = text;
}

bool zorvLogMem() {
    return state().keepTexts.load();
}

void setZorvLogMem(bool on) {
    state().keepTexts.store(on);
}

std::vector<std::string> zorvMem() {
    auto& s = state();
    std::lock_guard lock(s.memMutex);
    return {s.texts.begin(), s.texts.end()};
}

void clearZorvMem() {
    auto& s = state();
    std::lock_guard lock(s.memMutex);
    s.texts.clear();
}
