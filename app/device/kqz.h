#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "app/device/http_core.h"
#include "app/device/kqz_cfg.h"
#include "app/device/kqz_device.h"
#include "app/device/kqz_unit.h"
#include "platform/reflection/object_list.h"
#include "xlib/core/loop_thread.h"
#include "xlib/core/txnotify_event.h"

// Fired with the new state reply when it differs from the last one applied.
using KQZEvent = std::function<void(const QString& state)>;

// The device poller. Its thread runs DoGet once per pass (the pause between passes is WaitMS,
// set from PollMS); the UI thread calls Doinfo, Toggle and DoGet itself. Every request holds the
// lock `cs` for its whole HTTP exchange, so a toggle waits for a poll in flight (at most the
// request time-out of the HTTP core). The events reach the UI thread through the hand-over
// service, never while a lock is held.
//
//     tKQZ* poller = TXLoopThread::create<tKQZ>(&settings);  // created suspended
//     poller->onChanged = ...; poller->onError = ...;        // before Start
//     if (!poller->Doinfo().isEmpty()) poller->Start();
//     ...
//     xlib::freeServing(poller);                              // on the UI thread
class tKQZ : public TXLoopThread {
    Q_OBJECT
    Q_PROPERTY(tKQZDevice* Device READ Device)
    Q_PROPERTY(QString Error READ Error)
    Q_PROPERTY(TObjectList<tKQZUnit>* units READ units)
    Q_PROPERTY(QString LastState READ LastState)

public:
    // Polls the device that `settings` names (the program's CFG when null); WaitMS starts as its
    // PollMS. The settings must outlive the poller.
    tKQZ(Construct c, tKQZCFG* settings = nullptr);
    ~tKQZ() override;

    // A request for the device's base URL "http://host:port/"; the caller owns it.
    std::unique_ptr<THttpRequest> GR() const;
    // Runs the request under `cs`. True on success, with RString and rCode filled. On failure
    // Error becomes the status code ("0" when no reply came) and onError is handed to the UI
    // thread after `cs` is released.
    bool ExecRequest(THttpRequest& request);
    // "get": applies and answers the state reply; empty on failure (units, LastState unchanged).
    QString DoGet();
    // "csinfo": fills Device and answers the reply; empty on failure (Device unchanged).
    QString Doinfo();
    // "toggle?" + unit (decimal text, 1-based); logs the URL and the reply and answers the
    // reply, empty on failure. The unit list changes only with the next state reply.
    QString Toggle(const QString& unit);
    // Applies a state reply: one unit per character ('0' is position 1, anything else 2; no
    // trimming), the records kept while the length stays; onChanged when it differs from
    // LastState, then LastState = reply.
    void updateUnits(const QString& reply);

    tKQZDevice* Device() const { return device_.get(); }  // written by Doinfo's thread
    QString Error() const;
    QString LastState() const;
    // The unit list. Read or change it only while holding lockUnits() (or inside withUnits):
    // the poller rebuilds it on its own thread.
    TObjectList<tKQZUnit>* units() const { return units_.get(); }
    std::unique_lock<std::mutex> lockUnits() const { return std::unique_lock(unitsMutex_); }
    template <class F>
    decltype(auto) withUnits(F&& f) const {
        std::lock_guard lock(unitsMutex_);
        return std::forward<F>(f)(*units_);
    }

    tHTTPCore& http() { return *http_; }
    tKQZCFG& settings() const { return *settings_; }

    // Assign both before the thread starts (or before calling DoGet on the UI thread).
    txNotifyEvent onError;  // Sender: this poller
    KQZEvent onChanged;

protected:
    void Work() override;
    void init() override;

private:
    // The request for base URL + path, run through ExecRequest; empty text on failure.
    bool request(const QString& path, QString& reply, QString* url = nullptr);
    void handOver(const char* what, std::function<void()> fn);

    std::unique_ptr<tKQZCFG> ownSettings_;  // when neither an object nor CFG was given
    tKQZCFG* settings_;
    std::unique_ptr<tHTTPCore> http_;
    std::unique_ptr<tKQZDevice> device_;
    std::unique_ptr<TObjectList<tKQZUnit>> units_;
    std::mutex cs_;                  // held for the whole HTTP exchange of every request
    mutable std::mutex unitsMutex_;  // the unit list
    mutable std::mutex stateMutex_;  // Error, LastState
    QString error_;
    QString lastState_;
};
