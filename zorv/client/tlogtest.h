#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflection/tdatetime.h"
#include "zorv/client/log_level.h"
#include "zorv/client/log_record.h"
#include "zorv/client/log_value.h"
#include "zorv/client/notify_list.h"
#include "zorv/client/tlogcfg.h"

class tLogCFG;
class TxLiveWatchesMessage;

namespace kq::log {
struct LoggerRegistry;
}  // namespace kq::log

// A class's logger: turns one call into one record for the transport and counts it. Loggers
// are made by the registry (zorvCFG, zorvOf, zorv), live until the process ends, never throw
// and may be called from any thread. Around the sending sit the message counters, the kept
// records (KeepMessages, MsgList) and the watch lines (W, EnableWatches).
class tlogtest : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool KeepMessages READ KeepMessages WRITE setKeepMessages)
    Q_PROPERTY(bool EnableWatches READ EnableWatches WRITE setEnableWatches)
    Q_PROPERTY(std::string server READ server WRITE setServer)
    Q_PROPERTY(std::string service READ service WRITE setService)
    Q_PROPERTY(QStringList watches READ watches WRITE setWatches)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(bool logtoserver READ logtoserver WRITE setLogtoserver)
    Q_PROPERTY(bool loglocal READ loglocal WRITE setLoglocal)
    Q_PROPERTY(bool logtodebug READ logtodebug WRITE setLogtodebug)
    Q_PROPERTY(std::string LogURI READ LogURI WRITE setLogURI)
    Q_PROPERTY(std::string cpu READ getcpu)
    Q_PROPERTY(QStringList Dev READ DevList WRITE setDev)
    Q_PROPERTY(bool isDev READ getisdev)
    Q_PROPERTY(std::string OwnerClass READ OwnerClass WRITE setOwnerClass)
    Q_PROPERTY(QObject* ownerObject READ ownerObject)
    Q_PROPERTY(int OwnerIndex READ OwnerIndex WRITE setOwnerIndex)
    Q_PROPERTY(std::string ownerName READ ownerName WRITE setOwnerName)
    Q_PROPERTY(qint64 msgcount READ msgcount WRITE setMsgcount)
    Q_PROPERTY(tLogClassCFG* MyCFG READ MyCFG)
    Q_PROPERTY(QStringList IPs READ IPs WRITE setIPs)
    Q_PROPERTY(std::string InfoStr READ getInfoStr WRITE setInfoStr)
    Q_PROPERTY(bool EnableST READ EnableST WRITE setEnableST)
    Q_PROPERTY(bool EnableFullSTSend READ EnableFullSTSend WRITE setEnableFullSTSend)
    Q_PROPERTY(double Clientid READ Clientid)
    Q_PROPERTY(bool Connected READ Connected)
    Q_PROPERTY(int State READ State)
    Q_PROPERTY(std::string AppVer READ AppVer)
    Q_PROPERTY(bool noInfo READ noInfo WRITE setNoInfo)
    Q_CLASSINFO("OwnerClass@TW", "")

public:
    // Events (plain members, not published).
    using LogSentEvent = std::function<void(
        const std::string& message, const std::string& levelWord, const std::string& service,
        int dataFormat, const kq::log::LogBytes& data)>;
    using LogSentSimpleEvent =
        std::function<void(const std::string& message, const std::string& levelWord)>;
    using EHEvent = std::function<void(const QObject* sender, const std::exception& e)>;
    using AppLogEvent =
        std::function<void(const kq::log::LogValue& value, const std::string& levelWord)>;
    using NotifyEvent = kq::log::NotifyEvent;
    using WatchesEvent = std::function<void(const QStringList& lines)>;

    tlogtest(const tlogtest&) = delete;
    tlogtest& operator=(const tlogtest&) = delete;

    // Record text = plain text of value.
    void Send(const kq::log::LogValue& value, TLevel level = xNormal);
    // Record text = name + " = " + VariantToStr(value).
    void Send(std::string_view name, const kq::log::LogValue& value, TLevel level);
    // As Send(value, level), with the object's dump as data (format 3).
    void Send(const kq::log::LogValue& value, const QObject& object, TLevel level);
    // Record text = name + " (" + count + ")", level Info, the list's comma text as data.
    void Send(std::string_view name, const std::vector<std::string>& list);
    void error(const kq::log::LogValue& value, TLevel level = xError);
    void error(std::string_view name, const kq::log::LogValue& value, TLevel level = xError);
    void error(const kq::log::LogValue& value, const QObject& object, TLevel level = xError);
    void warn(const kq::log::LogValue& value, TLevel level = xWarn);
    void warn(std::string_view name, const kq::log::LogValue& value, TLevel level = xWarn);
    void warn(const kq::log::LogValue& value, const QObject& object, TLevel level = xWarn);
    void info(const kq::log::LogValue& value) { Send(value, xinfo); }
    void vs(const kq::log::LogValue& value) { Send(value, xNormal); }
    // As Send(value, object, level) at Info.
    void SendBig(const kq::log::LogValue& value, const QObject& object);
    // SendBig(class name of object, object) when an object is given.
    void vo(const QObject* object);
    // When enabled: with logtoserver sends desc + " = " + value ("red" at Error, "blue" at
    // Warning, any other colour at Info), only at or above the floor, neither counted nor
    // kept; with logtodebug also writes desc + " " + value to the debug log (qDebug).
    void Log(const std::string& desc, const kq::log::LogValue& value, const std::string& colour,
             const QObject* object = nullptr);
    // Calls the master logger's onAppLog, when assigned, with the value and its level word.
    void AppLog(const kq::log::LogValue& value, TLevel level);
    // When enabled: sends "UNHANDLED EXCEPTION " + message (+ "(" + sender class + ")") at
    // xNormal, then calls the master logger's onEH.
    void EH(const QObject* sender, const std::exception& e);
    void StartTimer(const std::string& name);
    // "TIMER ENDED [name] ms: 1500.00 s: 1.00 m: 0.00": whole counts since DefaultTimer.
    void EndTimer(const std::string& name);
    TDateTime DefaultTimer() const;
    void setDefaultTimer(TDateTime when);
    // "Ver: " + AppVer + " " + user name + " " + the operating system's name and the CPU
    // architecture (QSysInfo).
    std::string GetDeviceInfo() const;
    void SendDeviceInfo();
    // Refreshes the system facts and sends them as JSON; a failure is sent as an error.
    void NewInfo();
    // The object's class name equals the bound entry's name, letter case ignored.
    bool isMine(const QObject& object) const;
    // Looks for the log viewer "zorv.exe" beside the executable, then "c:\zorv\zorv.exe";
    // shows "Cannot find client" when neither exists. Starts nothing.
    void RunClient();

    // False while the global switch is off; else the bound entry's flag (shared by every
    // logger whose name has the same text before the first ".").
    bool Enabled() const;
    void setEnabled(bool on);

    std::string OwnerClass() const;
    // Rebinds the logger to the entry of `name` (the registry keeps its key).
    void setOwnerClass(const std::string& name);
    tLogClassCFG* MyCFG() const { return MyCFG_.load(); }
    // The object of a per-object logger; null for class loggers and once the object is gone
    // (the logger never touches it then). Not owned.
    QObject* ownerObject() const { return ownerObject_.data(); }
    std::int64_t msgcount() const { return msgcount_.load(); }
    void setMsgcount(std::int64_t value) { msgcount_.store(value); }

    // Connects the transport to "tcp://" + server + ":" + port with `service`, lowers the
    // floor to Info, enables this logger and sends the info text, then the records held since
    // before the first Init. Failures go to a message box "Zorv init failed " + message.
    void Init(const std::string& server, const std::string& service, int port);
    void init();  // DefaultHost, "test", 7337
    void init(const std::string& server) { Init(server, "test", 7337); }
    void InitNoInfo(const std::string& server, const std::string& service, int port);
    static constexpr const char* DefaultHost = "localhost";

    std::string server() const;
    void setServer(const std::string& value);
    std::string service() const;
    void setService(const std::string& value);
    std::string LogURI() const;
    void setLogURI(const std::string& value);
    bool noInfo() const { return noInfo_.load(); }
    void setNoInfo(bool on) { noInfo_.store(on); }

    // Keep a copy of each record this logger counts (see MsgList).
    bool KeepMessages() const { return KeepMessages_.load(); }
    void setKeepMessages(bool on) { KeepMessages_.store(on); }
    // Answer the log viewer's live-watch requests: subscribes this logger to them (true) or
    // takes it off (false); see HandleLiveWatches.
    bool EnableWatches() const { return EnableWatches_.load(); }
    void setEnableWatches(bool on);
    // Plain flags: logtoserver and logtodebug steer Log; the rest nothing reads.
    bool logtoserver() const { return logtoserver_.load(); }
    void setLogtoserver(bool on) { logtoserver_.store(on); }
    bool loglocal() const { return loglocal_.load(); }
    void setLoglocal(bool on) { loglocal_.store(on); }
    bool logtodebug() const { return logtodebug_.load(); }
    void setLogtodebug(bool on) { logtodebug_.store(on); }
    bool EnableST() const { return EnableST_.load(); }
    void setEnableST(bool on) { EnableST_.store(on); }
    bool EnableFullSTSend() const { return EnableFullSTSend_.load(); }
    void setEnableFullSTSend(bool on) { EnableFullSTSend_.store(on); }
    int OwnerIndex() const { return OwnerIndex_.load(); }
    void setOwnerIndex(int value) { OwnerIndex_.store(value); }
    std::string ownerName() const;
    void setOwnerName(const std::string& value);
    QStringList watches() const;
    void setWatches(const QStringList& lines);
    QStringList IPs() const;
    void setIPs(const QStringList& list);
    // A string list that nothing reads.
    QStringList LC() const;
    void setLC(const QStringList& lines);
    std::string AppVer() const { return {}; }  // always empty

    // The info text, built once per logger from the environment's facts, then cached.
    std::string getInfoStr();
    void setInfoStr(const std::string& text);

    std::string getcpu() const;  // upper-cased device name
    bool getisdev() const;
    std::vector<std::string> Dev() const;
    QStringList DevList() const;
    void setDev(const QStringList& list);

    // Text command from the log viewer (transport thread): "quit" (any case) asks the UI to
    // quit, "init" resends the info text. The reply stays as given.
    void jx7CmdIn(const std::string& command, std::string& reply);

    // After-send hook that calls the handlers of setOnLogSent / setOnLogSentSimples with the
    // level as a word: 0 "Info", 1 "", 2 "Warning", 3 "Error". A throwing handler is logged as
    // error("gsent", message) on this class's logger; records made meanwhile on the same thread
    // skip the handlers.
    void gSent(const std::string& message, int level, const std::string& service, int dataFormat,
               const kq::log::LogBytes& data);
    // Setting either installs this logger's gSent as the facade's after-send hook.
    void setOnLogSent(LogSentEvent handler);
    void setOnLogSentSimples(LogSentSimpleEvent handler);
    // On the master logger these also set every logger in the registry.
    void setOnEH(EHEvent handler);
    void setOnAppLog(AppLogEvent handler);
    EHEvent onEH() const;
    AppLogEvent onAppLog() const;

    double Clientid() const;
    bool Connected() const;
    int State() const;  // TZMQState as an integer; 0 (Idle) without a transport
    // Drops the transport in use (the next record makes a new one, with a new client id, when
    // the environment can make transports), clears the cached info text and disables this
    // logger.
    void disConnect();

    // Counting and kept records. After counts one message: msgcount, the process-wide count
    // and the message watch of the process's watch thread. DoMsg keeps a copy of `record`
    // (empty when the floor filtered it) while KeepMessages is on, then calls onKeptMsg and
    // Notify with this logger as sender. Every sending operation of an enabled logger runs
    // DoMsg, then After.
    void After();
    void DoMsg(const kq::log::LogRecord& record);
    // The kept records, oldest first: the newest MaxKeptMessages of them.
    std::vector<kq::log::LogRecord> MsgList() const;
    void clearMsgList();
    static constexpr std::size_t kDefaultMaxKeptMessages = 1000;
    std::size_t MaxKeptMessages() const { return MaxKeptMessages_.load(); }
    // Takes effect with the next kept record; 0 keeps none.
    void setMaxKeptMessages(std::size_t count) { MaxKeptMessages_.store(count); }
    // Called with this logger after each kept record.
    void setOnKeptMsg(NotifyEvent handler);
    NotifyEvent onKeptMsg() const;
    // Handlers called with this logger after each kept record, after onKeptMsg.
    kq::log::NotifyList Notify{this};

    // Watch lines: sets the line name=value in `watches`, replacing the line of that name.
    // Booleans are "True"/"False", integers decimal, doubles their shortest text with '.'.
    void W(const std::string& name, const std::string& value);
    void W(const std::string& name, const char* value) { W(name, std::string(value ? value : "")); }
    void W(const std::string& name, bool value);
    void W(const std::string& name, int value);
    void W(const std::string& name, double value);
    // The live-watch request (on the transport's thread, from the subscription EnableWatches
    // makes): when this logger is enabled and the process's watch thread has started, calls
    // onWatches with `watches`, then adds each line of the watch thread's allvalues as a watch
    // (name and value split at the first "=", aligned left).
    void HandleLiveWatches(TxLiveWatchesMessage& message);
    // Called with the watch lines before they are collected; it runs on the transport's thread
    // and must not wait for the UI.
    void setOnWatches(WatchesEvent handler);
    WatchesEvent onWatches() const;
    // Kept for other programs; this library never calls it.
    void setOnENabledChange(NotifyEvent handler);
    NotifyEvent OnENabledChange() const;

private:
    friend struct kq::log::LoggerRegistry;
    tlogtest();
    // Sets the name and binds the class entry; answers a message to show (outside locks).
    std::string bind(const std::string& name, tLogCFG& store);
    template <class Build>
    void deliver(TLevel level, Build build);

    void setHandlers(EHEvent* eh, AppLogEvent* appLog);

    std::atomic<tLogClassCFG*> MyCFG_{nullptr};
    QPointer<QObject> ownerObject_;  // set once, before the logger is handed out
    std::atomic<std::size_t> MaxKeptMessages_{kDefaultMaxKeptMessages};
    std::atomic<bool> ownEnabled_{false};
    std::atomic<bool> noInfo_{false};
    std::atomic<std::int64_t> msgcount_{0};
    std::atomic<bool> KeepMessages_{false}, EnableWatches_{false}, logtoserver_{true},
        loglocal_{false}, logtodebug_{false}, EnableST_{true}, EnableFullSTSend_{true};
    std::atomic<int> OwnerIndex_{0};
    mutable std::mutex mutex_;  // guards the members below
    std::string OwnerClass_;
    std::string server_, service_, LogURI_, ownerName_;
    std::optional<std::string> infoStr_;
    std::vector<std::string> Dev_;
    QStringList watches_, IPs_, LC_;
    TDateTime DefaultTimer_;
    LogSentEvent onLogSent_;
    LogSentSimpleEvent onLogSentSimples_;
    EHEvent onEH_;
    AppLogEvent onAppLog_;
    NotifyEvent onKeptMsg_, OnENabledChange_;
    WatchesEvent onWatches_;
    mutable std::mutex keptMutex_;  // guards kept_ only
    std::deque<kq::log::LogRecord> kept_;
};

namespace kq::log {
// The level word of a record level: 0 "Info", 2 "Warning", 3 "Error", anything else "".
std::string LevelWord(int recordLevel);
}  // namespace kq::log

// On Linux: whether the process runs as root (geteuid() == 0); `host` is not consulted.
bool IsAdmin(const std::string& host = {});

tlogtest& zorvCFG(std::string_view name);  // logger registered under exactly `name`
tlogtest& zorv();                          // the master logger "MASTER"

// Messages counted by all loggers (32-bit; past its largest value it wraps).
std::int32_t ZorvGlobalMsgCount();

// Whether the class's objects get one logger each (nothing fills that list in this program).
bool isLoo(const std::string& className);

namespace kq::log {

tlogtest& zorvOf(const QObject& object);  // logger of the object's class
// Class names whose objects get one logger each (see isLoo).
void addPerObjectClass(const std::string& className);

// Explicit start and end of the logging client: start resets the global count and creates the
// configuration store, the watch thread (suspended) with its message watch and the master
// logger; stop ends the watch thread's loop, takes the transport out of the environment, and
// after it every log call is a no-op.
void startLoggingClient();
void stopLoggingClient();
bool loggingStopped();

}  // namespace kq::log
