#include "app/device/kqz.h"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "app/device/kqz_globals.h"
#include "platform/http/abandon.h"
#include "xlib/core/ui_handover.h"
#include "xlib/settings/xj.h"
#include "zorv/client/tlogtest.h"

using kq::log::zorvOf;

tKQZ::tKQZ(Construct c, tKQZCFG* settings) : TXLoopThread(c, true), settings_(settings) {
    setOsName("device poller");
    if (!settings_) settings_ = CFG;
    if (!settings_) {
        ownSettings_ = std::make_unique<tKQZCFG>();
        settings_ = ownSettings_.get();
    }
}

tKQZ::~tKQZ() = default;

void tKQZ::init() {
    http_ = std::make_unique<tHTTPCore>("KQZ");
    http_->clientMaxReplyBytes = kMaxReplyBytes;
    device_ = std::make_unique<tKQZDevice>();
    units_ = std::make_unique<TObjectList<tKQZUnit>>();
    requests_ = std::make_unique<kq::core::SerialWorker>("KQZ requests");
    setWaitMS(settings_->PollMS());
}

QString tKQZ::Error() const {
    std::lock_guard lock(stateMutex_);
    return error_;
}

QString tKQZ::LastState() const {
    std::lock_guard lock(stateMutex_);
    return lastState_;
}

std::unique_ptr<THttpRequest> tKQZ::GR() const {
    std::unique_ptr<THttpRequest> request = http_->NR();
    request->setURL(settings_->BaseURL());
    return request;
}

bool tKQZ::ExecRequest(THttpRequest& request) {
    if (!exec(request, nullptr)) return false;
    noteSuccess();
    return true;
}

void tKQZ::noteFailure(const char* what, const QString& text) {
    using Say = kq::device::FailureRun::Say;
    const auto now = kq::device::FailureRun::Clock::now();
    Say say = Say::Nothing;
    std::uint64_t count = 0;
    long long minutes = 0;
    {
        std::lock_guard state(stateMutex_);
        say = failures_.failed(now);
        count = failures_.failures();
        minutes = std::chrono::duration_cast<std::chrono::minutes>(failures_.duration(now)).count();
    }
    if (say == Say::First) {
        zorvOf(*this).error(what, text);
    } else if (say == Say::Still) {
        zorvOf(*this).error(what, text + " (still failing after " + QString::number(minutes) +
                                      " min, " + QString::number(count) + " failed requests)");
    }
}

void tKQZ::noteSuccess() {
    const auto now = kq::device::FailureRun::Clock::now();
    std::uint64_t count = 0;
    long long seconds = 0;
    {
        std::lock_guard state(stateMutex_);
        if (!failures_.succeeded(now)) return;
        count = failures_.failures();
        seconds = std::chrono::duration_cast<std::chrono::seconds>(failures_.duration(now)).count();
    }
    zorvOf(*this).Send("device back",
                       settings_->BaseURL() + " answers again after " + QString::number(count) +
                           " failed requests in " + QString::number(seconds) + " s",
                       xNormal);
}

bool tKQZ::exec(THttpRequest& request, std::uint64_t* seq) {
    // The requests of the poller's own two threads end when it stops; one another thread makes
    // directly runs out.
    if (Thread().IsCurrent() || requests_->thread().IsCurrent()) request.Cancel = &stopping_;
    std::string failure;
    QString tooLarge;  // the Error of a reply longer than any the device sends
    bool cancelled = false;
    {
        // Off the UI thread: a toggle may wait here for a poll in flight, which its own bound
        // and the poller's stop both end.
        std::lock_guard lock(cs_);
        try {
            http_->RequestGet(request);
            // Under `cs`, so the numbers follow the order in which the replies came.
            const std::uint64_t n = ++replySeq_;
            if (seq) *seq = n;
            return true;
        } catch (const kq::device::EHttpCancelled&) {
            cancelled = true;
        } catch (const kq::device::EHttpTooLarge& e) {
            failure = e.what();
            tooLarge = QStringLiteral("reply is larger than the %1 bytes a device sends")
                           .arg(kMaxReplyBytes);
        } catch (const kq::device::EHttpFailure& e) {
            failure = e.what();
        } catch (const std::exception& e) {
            failure = e.what();  // e.g. a reply that could not be read
        } catch (...) {
            failure = "unknown failure";
        }
        if (!cancelled) {
            std::lock_guard state(stateMutex_);
            // The status code, 0 when no reply came; a reply refused for its size says so, as
            // a reply that is no state does.
            error_ = tooLarge.isEmpty() ? QString::number(request.rCode()) : tooLarge;
        }
    }
    if (cancelled) {
        // The poller is stopping; the device did nothing wrong and the user need not hear of it.
        zorvOf(*this).Send("ExecRequest", request.FullURL() + " abandoned: the poller is stopping",
                           xNormal);
        return false;
    }
    noteFailure("ExecRequest", request.FullURL() + " " + QString::fromStdString(failure));
    // Only now, with `cs` released: the UI thread may itself be waiting for it.
    if (onError) handOver("onError", [this] { onError(this); });
    return false;
}

bool tKQZ::request(const QString& path, QString& reply, std::uint64_t* seq) {
    std::unique_ptr<THttpRequest> rq = GR();
    rq->setURL(rq->URL() + path);
    if (!exec(*rq, seq)) return false;
    reply = rq->RString();
    return true;
}

QString tKQZ::StateReplyProblem(const QString& reply) {
    const QString prefix = QStringLiteral("reply is not a switch state");
    if (reply.size() > kMaxUnits) {
        return prefix + " (" + QString::number(reply.size()) +
               " characters, a device has at most " + QString::number(kMaxUnits) + " units)";
    }
    constexpr std::u16string_view markup = u"<>{}[]\"";
    for (qsizetype i = 0; i < reply.size(); ++i) {
        const char16_t c = reply[i].unicode();
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        const bool printable = c > 0x20 && c < 0x7F && markup.find(c) == std::u16string_view::npos;
        if (blank || printable) continue;
        const QString shown = c > 0x20 && c < 0x7F
                                  ? "'" + QString(QChar(c)) + "'"
                                  : QStringLiteral("U+%1").arg(int(c), 4, 16, QChar('0')).toUpper();
        return prefix + " (character " + QString::number(i + 1) + " is " + shown + ")";
    }
    return {};
}

void tKQZ::failed(const char* what, const QString& error, const QString& detail) {
    {
        std::lock_guard state(stateMutex_);
        error_ = error;
    }
    noteFailure(what, error + "; " + detail);
    if (onError) handOver("onError", [this] { onError(this); });
}

QString tKQZ::DoGet() {
    QString reply;
    std::uint64_t seq = 0;
    if (!request("get", reply, &seq)) return {};
    // Not applied: each character would become a unit with a switch button.
    if (const QString problem = StateReplyProblem(reply); !problem.isEmpty()) {
        failed("DoGet", problem,
               GR()->URL() + "get answered: " + reply.left(kMaxUnits) +
                   (reply.size() > kMaxUnits ? QStringLiteral("...") : QString()));
        return {};
    }
    noteSuccess();
    beforeApply(reply);
    apply(reply, seq);
    return reply;
}

void tKQZ::beforeApply(const QString&) {}

QString tKQZ::Doinfo() {
    QString reply;
    if (!request("csinfo", reply)) return {};
    noteSuccess();
    // A reply that is not the expected object is logged by the reader and still counts.
    std::string why;
    if (!xjtoObject(reply.toStdString(), device_.get(), true, &why))
        zorvOf(*this).warn("Doinfo", why);
    return reply;
}

bool tKQZ::Ask(std::function<QString(tKQZ&)> exchange, std::function<void(const QString&)> done) {
    if (kill()) return false;
    return requests_->post([this, exchange = std::move(exchange), done = std::move(done)] {
        if (kill()) return;
        const QString answer = exchange(*this);
        if (!done || kill()) return;
        // The poller is freed on the UI thread only after this thread has ended, and the
        // hand-overs run in the order posted; `life` guards a free at the program's end.
        kq::core::postToUi([self = this, life = std::weak_ptr<const int>(life_), done, answer] {
            if (!life.expired() && !self->kill()) done(answer);
        });
    });
}

void tKQZ::Retire() {
    setkill(true);  // wakes the pauses and abandons the poller thread's request (Wake)
    Terminate();
    stopping_ = true;
    requests_->stop();
}

bool tKQZ::Ended() const {
    return (!Started() || Finished()) && requests_->ended();
}

void tKQZ::setOnThreadEnded(std::function<void()> fn) {
    requests_->onEnded = fn;
    Thread().AddEndListener(std::move(fn));
}

QString tKQZ::Toggle(const QString& unit) {
    std::unique_ptr<THttpRequest> rq = GR();
    rq->setURL(rq->URL() + "toggle?" + unit);
    zorvOf(*this).Send("toggle", rq->FullURL(), xNormal);
    const QString reply = ExecRequest(*rq) ? rq->RString() : QString();
    zorvOf(*this).Send(reply);
    return reply;
}

void tKQZ::updateUnits(const QString& reply) {
    if (const QString problem = StateReplyProblem(reply); !problem.isEmpty()) {
        zorvOf(*this).warn("updateUnits", problem);
        return;
    }
    apply(reply, ++replySeq_);
}

void tKQZ::apply(const QString& reply, std::uint64_t seq) {
    bool changed = false;
    {
        std::lock_guard order(applyMutex_);
        {
            std::lock_guard lock(stateMutex_);
            // A newer reply got here first: this one would set the units and state back.
            if (seq < appliedSeq_) return;
            appliedSeq_ = seq;
            changed = reply != appliedState_;
            appliedState_ = reply;
        }
        const qsizetype n = reply.size();
        std::lock_guard lock(unitsMutex_);
        if (units_->count() != n) {
            units_->clear();
            for (qsizetype i = 0; i < n; ++i) units_->add()->setidx(static_cast<int>(i + 1));
        }
        for (qsizetype i = 0; i < n; ++i) units_->at(i)->setPC(reply[i] == '0' ? 1 : 2);
    }
    if (changed && onChanged) {
        handOver("onChanged", [this, &reply, seq] {
            // Hand-overs from two threads may reach the UI out of order; the older is stale.
            {
                std::lock_guard lock(stateMutex_);
                if (seq < shownSeq_) return;
                shownSeq_ = seq;
            }
            onChanged(reply);
        });
    }
    std::lock_guard lock(stateMutex_);
    if (seq < lastSeq_) return;
    lastSeq_ = seq;
    lastState_ = reply;
}

void tKQZ::Wake() {
    if (kill() || Terminated()) stopping_ = true;
    TXLoopThread::Wake();
}

void tKQZ::Work() {
    if (kill()) return;
    if (connecting_) {
        connectPass();
    } else {
        DoGet();
    }
}

void tKQZ::StartConnecting(bool poll) {
    pollAfterConnect_ = poll;
    retryMS_ = 0;
    connecting_ = true;
    Start();
}

void tKQZ::connectPass() {
    // The first pass only waits: whoever called StartConnecting has just asked.
    if (retryMS_ > 0 && !Doinfo().isEmpty()) {
        connecting_ = false;
        if (kill()) return;
        zorvOf(*this).Send("connected", Device()->GetInfo() + " (" + Device()->mac() + ")",
                           xNormal);
        if (onConnected) handOver("onConnected", [this] { onConnected(this); });
        if (!pollAfterConnect_) {
            setWaitMS(0);  // the UI reads the state itself; the thread ends
            return;
        }
        setWaitMS(settings_->PollMS());
        if (!kill()) DoGet();
        return;
    }
    retryMS_ = retryMS_ == 0 ? kFirstRetryMS : std::min(2 * retryMS_, kMaxRetryMS);
    setWaitMS(retryMS_);
}

void tKQZ::handOver(const char* what, std::function<void()> fn) {
    switch (kq::core::callOnUi(std::move(fn))) {
        case kq::core::HandoverResult::Ran:
            break;
        case kq::core::HandoverResult::Failed:
            zorvOf(*this).error(what, "the handler failed on the UI thread");
            break;
        case kq::core::HandoverResult::Dropped:
            zorvOf(*this).warn(what, "not delivered: the UI hand-over is closed or busy");
            break;
    }
}
