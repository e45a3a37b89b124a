// Logger operations kept for other programs that use this library; nothing in the switch
// panel calls them.

#include <unistd.h>

#include <QDebug>
#include <QFileInfo>
#include <QMetaObject>
#include <QString>
#include <QSysInfo>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/text/ascii_text.h"
#include "zorv/client/log_environment_calls.h"
#include "zorv/client/tlogcfg.h"
#include "zorv/client/tlogtest.h"
#include "zorv/client/zorvlog.h"

using kq::log::LevelWord;
using kq::log::loggingStopped;
using kq::log::LogValue;
using kq::log::toRecordLevel;
using kq::text::lowerAscii;

namespace {

// A whole count in the "%.2f" form, without the locale.
std::string twoDecimals(long long count) {
    // Fixed notation with precision 2 appends ".00" to the whole value, so 1080 gives "1080.00";
    // 40 bytes hold any long long plus those three characters.
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(count),
                           std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}

std::string executableFolder() {
    std::error_code ec;
    // Where the /proc/self/exe link cannot be read, the result is empty and RunClient skips the
    // folder check.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

bool fileExists(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).isFile();
}

}  // namespace

void tlogtest::SendBig(const LogValue& value, const QObject& object) {
    Send(value, object, xinfo);
}

void tlogtest::vo(const QObject* object) {
    if (object) SendBig(std::string(object->metaObject()->className()), *object);
}

void tlogtest::Log(const std::string& desc, const LogValue& value, const std::string& colour,
                   const QObject* object) {
    (void)object;
    if (loggingStopped() || !Enabled()) return;
    if (logtoserver()) {
        // Only "red" and "blue" pick a level; any other colour, an empty one included, is sent as
        // Info.
        TxLogLevel level = colour == "red"    ? TxLogLevel::Error
                           : colour == "blue" ? TxLogLevel::Warning
                                              : TxLogLevel::Info;
        try {
            zorvLog::SendText(desc + " = " + value.toText(), level, "", OwnerClass());
        } catch (...) {
            // Logging never reports failure to its caller.
        }
    }
    if (logtodebug()) qDebug().noquote() << QString::fromStdString(desc + " " + value.toText());
}

void tlogtest::AppLog(const LogValue& value, TLevel level) {
    AppLogEvent handler = zorv().onAppLog();
    if (!handler) return;
    try {
        handler(value, LevelWord(static_cast<int>(toRecordLevel(level))));
    } catch (...) {
    }
}

void tlogtest::EH(const QObject* sender, const std::exception& e) {
    if (loggingStopped() || !Enabled()) return;
    std::string text = std::string("UNHANDLED EXCEPTION ") + e.what();
    // The class name follows the message with no space, so a message "boom" from a QTimer gives
    // "UNHANDLED EXCEPTION boom(QTimer)".
    if (sender) text += std::string("(") + sender->metaObject()->className() + ")";
    // The exception is logged before the handler runs, and neither happens while logging is
    // stopped or this logger is disabled.
    Send(text, xNormal);
    EHEvent handler = zorv().onEH();
    if (!handler) return;
    try {
        handler(sender, e);
    } catch (...) {
    }
}

TDateTime tlogtest::DefaultTimer() const {
    std::lock_guard lock(mutex_);
    return DefaultTimer_;
}

void tlogtest::setDefaultTimer(TDateTime when) {
    std::lock_guard lock(mutex_);
    DefaultTimer_ = when;
}

void tlogtest::StartTimer(const std::string& name) {
    // The logger keeps one start time, so a second StartTimer moves the start of any timer still
    // running; the name only labels the line.
    setDefaultTimer(TDateTime::now());
    Send("Timer Started [" + name + "]", xNormal);
}

void tlogtest::EndTimer(const std::string& name) {
    // Worked through: a gap of 0.0000125 days is 1080 ms, giving "ms: 1080.00 s: 1.00 m: 0.00",
    // because seconds and minutes use whole-number division before formatting.
    double days = std::fabs(TDateTime::now().days - DefaultTimer().days);
    auto ms = static_cast<long long>(std::llround(days * 86400000.0));
    Send("TIMER ENDED [" + name + "] ms: " + twoDecimals(ms) + " s: " + twoDecimals(ms / 1000) +
             " m: " + twoDecimals(ms / 60000),
         xNormal);
}

std::string tlogtest::GetDeviceInfo() const {
    std::string summary = QSysInfo::prettyProductName().toStdString() + " " +
                          QSysInfo::currentCpuArchitecture().toStdString();
    // The result is "Ver: ", then the app version, user name, product name and CPU architecture,
    // separated by single spaces.
    return "Ver: " + AppVer() + " " + kq::log::currentLogFacts(false).userName + " " + summary;
}

void tlogtest::SendDeviceInfo() {
    if (Enabled()) Send(GetDeviceInfo(), xNormal);
}

void tlogtest::NewInfo() {
    std::optional<std::string> json;
    try {
        // A thrown failure is reported through error() and nothing is sent; an empty optional also
        // sends nothing.
        json = kq::log::refreshedLogFactsJson();
    } catch (const std::exception& e) {
        error(e.what());
        return;
    } catch (...) {
        error("unknown exception");
        return;
    }
    if (json) Send(*json, xNormal);
}

bool tlogtest::isMine(const QObject& object) const {
    tLogClassCFG* cfg = MyCFG();
    // Compares the object's class with the configured owner class ignoring ASCII case; without a
    // configuration the answer is false.
    return cfg && lowerAscii(object.metaObject()->className()) == lowerAscii(cfg->OwnerClass());
}

void tlogtest::RunClient() {
    std::string folder = executableFolder();
    // Looks beside the running executable first, then at the fixed Windows path; only when neither
    // file exists is the message shown.
    if (!folder.empty() && fileExists(folder + "/zorv.exe")) return;
    if (fileExists("c:\\zorv\\zorv.exe")) return;
    kq::log::logShowMessage("Cannot find client");
}

bool IsAdmin(const std::string& host) {
    (void)host;
    // The host is ignored; the answer is whether the process runs with effective user id 0.
    return geteuid() == 0;
}
