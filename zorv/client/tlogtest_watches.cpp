// The logger's kept records, watch lines and live-watch answer.

#include <QString>
#include <exception>

#include "zorv/client/log_messages.h"
#include "zorv/client/tlogtest.h"
#include "zorv/client/twatch.h"

using kq::log::LogRecord;
using kq::log::LogValue;
using kq::log::watchThread;
using kq::log::zorvOf;

void tlogtest::DoMsg(const LogRecord& record) {
    if (!KeepMessages()) return;
    {
        std::lock_guard lock(keptMutex_);
        // Oldest records go first: with a bound of 3 and a fourth record kept, the first is
        // dropped; a bound of 0 leaves the list empty.
        kept_.push_back(record);
        const std::size_t bound = MaxKeptMessages();
        while (kept_.size() > bound) kept_.pop_front();
    }
    // The handler and Notify run after keptMutex_ is released, so they may call MsgList or
    // clearMsgList without blocking on it.
    if (NotifyEvent handler = onKeptMsg()) {
        try {
            handler(this);
        } catch (const std::exception& e) {
            zorvOf(*this).error("onkeptmsg", e.what());
        } catch (...) {
            zorvOf(*this).error("onkeptmsg", "unknown exception");
        }
    }
    Notify.Notify(this);
}

std::vector<LogRecord> tlogtest::MsgList() const {
    std::lock_guard lock(keptMutex_);
    // Returns a copy, so callers read it without holding keptMutex_.
    return {kept_.begin(), kept_.end()};
}

void tlogtest::clearMsgList() {
    std::lock_guard lock(keptMutex_);
    kept_.clear();
}

void tlogtest::setOnKeptMsg(NotifyEvent handler) {
    std::lock_guard lock(mutex_);
    onKeptMsg_ = std::move(handler);
}

tlogtest::NotifyEvent tlogtest::onKeptMsg() const {
    std::lock_guard lock(mutex_);
    // Handlers are returned by value, so the caller invokes them outside mutex_.
    return onKeptMsg_;
}

void tlogtest::setOnENabledChange(NotifyEvent handler) {
    std::lock_guard lock(mutex_);
    OnENabledChange_ = std::move(handler);
}

tlogtest::NotifyEvent tlogtest::OnENabledChange() const {
    std::lock_guard lock(mutex_);
    return OnENabledChange_;
}

void tlogtest::setOnWatches(WatchesEvent handler) {
    std::lock_guard lock(mutex_);
    onWatches_ = std::move(handler);
}

tlogtest::WatchesEvent tlogtest::onWatches() const {
    std::lock_guard lock(mutex_);
    return onWatches_;
}

void tlogtest::W(const std::string& name, const std::string& value) {
    const QString key = QString::fromStdString(name);
    const QString line = key + '=' + QString::fromStdString(value);
    std::lock_guard lock(mutex_);
    for (QString& existing : watches_) {
        const auto eq = existing.indexOf('=');
        // A line's name is the text before its first '='; W("speed","5") then W("speed","7")
        // leaves the single line "speed=7".
        if ((eq < 0 ? existing : existing.left(eq)) == key) {
            existing = line;
            return;
        }
    }
    watches_ << line;
}

void tlogtest::W(const std::string& name, bool value) {
    // Booleans are stored as "True"/"False", the same words the watch thread shows.
    W(name, std::string(value ? "True" : "False"));
}

void tlogtest::W(const std::string& name, int value) {
    W(name, LogValue(value).toText());
}

void tlogtest::W(const std::string& name, double value) {
    W(name, FloatToStr(value));
}

void tlogtest::setEnableWatches(bool on) {
    EnableWatches_.store(on);
    // While on, each live-watch message from the subscription is answered by HandleLiveWatches on
    // this logger.
    if (on)
        kq::log::subscribeLiveWatches(
            this, [this](TxLiveWatchesMessage& message) { HandleLiveWatches(message); });
    else
        kq::log::unsubscribeLiveWatches(this);
}

void tlogtest::HandleLiveWatches(TxLiveWatchesMessage& message) {
    if (!Enabled()) return;
    TWatch* watch = watchThread();
    // Nothing is added unless this logger is enabled and the process watch thread exists and has
    // started.
    if (!watch || !watch->Started()) return;
    if (WatchesEvent handler = onWatches()) {
        try {
            // The handler sees this logger's own W lines; the message itself gets the watch
            // thread's values below.
            handler(watches());
        } catch (const std::exception& e) {
            zorvOf(*this).error("onwatches", e.what());
        } catch (...) {
            zorvOf(*this).error("onwatches", "unknown exception");
        }
    }
    for (const QString& line : watch->allvalues()) {
        const auto eq = line.indexOf('=');
        // Split at the first '=': "Main.count=5" gives name "Main.count" and value "5", and a line
        // without '=' gives an empty value.
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        message.Add(name.toStdString(), value.toStdString(), TxWatchAlign::Left);
    }
}
