#pragma once

#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "app/device/failure_run.h"
#include "app/device/http_core.h"
#include "app/device/kqz_cfg.h"
#include "app/device/kqz_device.h"
#include "app/device/kqz_unit.h"
#include "platform/reflection/object_list.h"
#include "xlib/core/loop_thread.h"
#include "xlib/core/serial_worker.h"
#include "xlib/core/txnotify_event.h"

// Fired with the new state reply when it differs from the last one applied.
using KQZEvent = std::function<void(const QString& state)>;

// The device poller. Its thread runs DoGet once per pass (the pause between passes is WaitMS,
// set from PollMS). What the UI asks (the identity at start, toggles, manual reloads) runs on the
// poller's second thread, "KQZ requests", one request after another in the order asked (Ask);
// the UI thread never makes a request itself. Every request holds the lock `cs` for its whole
// HTTP exchange, so a toggle waits for a poll in flight (at most the request time-out of the HTTP
// core), on the request thread. The events reach the UI thread through the hand-over service,
// never while a lock is held.
//
// A poll and a manual reload may both have a state reply in hand at once, and what follows the
// request runs without `cs`. Each reply therefore takes a number under `cs` when it arrives;
// one older than the last reply applied is dropped, so the state never goes back and one change
// fires one onChanged, delivered in reply order.
//
// A device that did not answer "csinfo" may come up later: StartConnecting lets the thread ask
// again with a growing pause (1 s, 2 s, 4 s ... at most 30 s) until it answers, then hands
// onConnected to the UI thread and polls (or ends, when the UI reads the state itself).
//
// Stopping never waits: Retire (kill) abandons the requests in flight on both threads, and the
// poller is freed once both have ended (kq::device::retireKQZ does this for KQZ).
//
//     tKQZ* poller = TXLoopThread::create<tKQZ>(&settings);  // created suspended
//     poller->onChanged = ...; poller->onError = ...;        // before Start or Ask
//     poller->onConnected = ...;
//     poller->Ask([](tKQZ& p) { return p.Doinfo(); },
//                 [poller](const QString& info) { if (!info.isEmpty()) poller->Start(); });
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

    // The pauses between two "csinfo" tries while connecting: the first, doubled after each
    // failed try up to the last.
    static constexpr int kFirstRetryMS = 1000;
    static constexpr int kMaxRetryMS = 30000;

    // A switch device has a handful of units; a reply longer than this is no state of one.
    static constexpr int kMaxUnits = 64;
    // The longest reply the poller reads from the device: a state is at most kMaxUnits
    // characters and an identity ("csinfo") a few hundred bytes. A longer reply fails the
    // request as soon as it passes this bound; Error then reads "reply is larger than the 4096
    // bytes a device sends".
    static constexpr std::size_t kMaxReplyBytes = 4096;
    // Why `reply` is no state reply, or empty text when it is one. A state reply has one
    // character per unit, at most kMaxUnits of them, each a printable ASCII character other
    // than markup (< > { } [ ] "), a blank or a line end. The empty reply is the state of a
    // device without units.
    static QString StateReplyProblem(const QString& reply);

    // A request for the device's base URL "http://host:port/"; the caller owns it.
    std::unique_ptr<THttpRequest> GR() const;
    // Runs the request under `cs`. True on success, with RString and rCode filled. On failure
    // Error becomes the status code ("0" when no reply came) and onError is handed to the UI
    // thread after `cs` is released. A device that stops answering is logged once, not once
    // per poll: the first failure of a run, a reminder every FailureRun::kReminder while it
    // lasts ("... still failing after N min, K failed requests"), and "device back" with the
    // first usable reply after it. A request in flight on one of the poller's threads is
    // abandoned when the poller is told to stop (kill, terminate or Retire): that is logged only,
    // without Error or onError. One made directly on another thread runs to its end.
    bool ExecRequest(THttpRequest& request);
    // "get": applies and answers the state reply; empty on failure (units, LastState unchanged).
    // A reply that is no state reply (a web page, say) is a failure: Error tells why.
    QString DoGet();
    // "csinfo": fills Device and answers the reply; empty on failure (Device unchanged).
    QString Doinfo();
    // "toggle?" + unit (decimal text, 1-based); logs the URL and the reply and answers the
    // reply, empty on failure. The unit list changes only with the next state reply.
    QString Toggle(const QString& unit);
    // On the UI thread: runs `exchange` on the request thread, after every exchange asked before,
    // then hands its answer to `done` on the UI thread (when set), unless the poller is being
    // stopped by then. The hand-overs the exchange makes itself (onError, onChanged) run first.
    // False when the poller is stopping: nothing runs.
    //     poller->Ask([unit](tKQZ& p) { return p.Toggle(unit); }, [](const QString&) {...});
    bool Ask(std::function<QString(tKQZ&)> exchange, std::function<void(const QString&)> done = {});
    // An exchange asked through Ask has not answered yet.
    bool Asking() const { return requests_->busy(); }
    // Stops both threads without waiting: kill, and every request in flight abandoned.
    void Retire();
    // Both threads have ended (or never began): the poller may be freed without a wait.
    bool Ended() const;
    // The thread of the UI's exchanges.
    kq::core::PlatformThread& RequestThread() { return requests_->thread(); }
    // Runs `fn` on the ending thread when a thread of the poller ends. Set before Start or Ask.
    void setOnThreadEnded(std::function<void()> fn);

    // On the UI thread, after "csinfo" failed, in place of Start: starts the thread, which asks
    // "csinfo" again after kFirstRetryMS and then after ever longer pauses, never more than
    // kMaxRetryMS, until the device answers. It then hands onConnected to the UI thread and,
    // with `poll`, polls from then on (the first poll at once) as a started poller does;
    // without, it ends. kill stops the tries at once, a request in flight included.
    void StartConnecting(bool poll);
    // The thread is asking "csinfo" again; false once the device answered.
    bool Connecting() const { return connecting_; }
    // StartConnecting's `poll`: whether the thread polls once the device answered.
    bool PollsWhenConnected() const { return pollAfterConnect_; }

    // Applies a state reply as the newest one: one unit per character ('0' is position 1,
    // anything else 2; no trimming), the records kept while the length stays; onChanged when it
    // differs from the last reply applied, then LastState = reply. A reply that is no state
    // reply is logged and changes nothing.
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
    // After StartConnecting: "csinfo" succeeded on the poller's thread and Device is filled.
    // Sender: this poller.
    txNotifyEvent onConnected;

protected:
    void Work() override;
    void init() override;
    // Runs on the requesting thread after a state reply arrived (`cs` released) and before it is
    // applied; a seam for tests that order two requests. Does nothing here.
    virtual void beforeApply(const QString& reply);
    // Also abandons the poller's request in flight, so that stopping does not wait for the
    // request's time-out.
    void Wake() override;

private:
    // ExecRequest; on success *seq (when given) is the reply's number in arrival order.
    bool exec(THttpRequest& request, std::uint64_t* seq);
    // The request for base URL + path; empty text on failure.
    bool request(const QString& path, QString& reply, std::uint64_t* seq = nullptr);
    // updateUnits for the reply numbered seq; dropped when a newer one was applied.
    void apply(const QString& reply, std::uint64_t seq);
    void handOver(const char* what, std::function<void()> fn);
    // One pass of the thread while connecting: a "csinfo" try, then the next pause.
    void connectPass();
    // The failure path of a request that got a reply it cannot use: Error, a log record (with
    // `detail`), then onError on the UI thread.
    void failed(const char* what, const QString& error, const QString& detail);
    // The log records of a run of failures (FailureRun): `text` goes to the log at error level
    // when the run starts and as a reminder; otherwise nothing is logged.
    void noteFailure(const char* what, const QString& text);
    // A usable reply: ends a run of failures with a "device back" record.
    void noteSuccess();

    std::unique_ptr<tKQZCFG> ownSettings_;  // when neither an object nor CFG was given
    tKQZCFG* settings_;
    std::unique_ptr<tHTTPCore> http_;
    std::unique_ptr<tKQZDevice> device_;
    std::unique_ptr<TObjectList<tKQZUnit>> units_;
    std::mutex cs_;  // held for the whole HTTP exchange of every request
    // The UI's exchanges ("KQZ requests").
    std::unique_ptr<kq::core::SerialWorker> requests_;
    // Expires with the poller: an answer handed over after it was freed is dropped.
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
    mutable std::mutex unitsMutex_;  // the unit list
    // Serialises the appliers; held while taking unitsMutex_ or stateMutex_, one at a time.
    std::mutex applyMutex_;
    std::atomic<bool> stopping_{false};       // the cancel flag of every request
    std::atomic<std::uint64_t> replySeq_{0};  // bumped under `cs` as each reply arrives
    mutable std::mutex stateMutex_;           // the members below
    QString error_;
    QString lastState_;          // published after the hand-over of its change
    std::uint64_t lastSeq_ = 0;  // of lastState_
    QString appliedState_;       // the last reply applied, compared with the next
    std::uint64_t appliedSeq_ = 0;
    std::uint64_t shownSeq_ = 0;  // of the last onChanged run on the UI thread
    // Connecting in the background (StartConnecting); outside stateMutex_: atomics, and
    // retryMS_ belongs to the poller thread.
    std::atomic<bool> connecting_{false};
    std::atomic<bool> pollAfterConnect_{false};
    int retryMS_ = 0;                  // the pause after the last try; 0 before the first
    kq::device::FailureRun failures_;  // under stateMutex_
};
