/*
 * Checks the UI hand-over services QueuedUiHandover and QtUiHandover, through one typed suite
 * shared by both and a few tests of each one alone. StateHander is a loop thread whose first pass
 * hands a call to the UI thread and records how that call ended, and the test thread plays the UI
 * thread. settle runs what the UI thread would run on a later turn, so a test can show that a call
 * was delivered exactly once. waitServing and freeServing let the thread that stops a worker run
 * that worker's pending call itself, so a worker blocked in a hand-over can end.
 */
#include "xlib/core/ui_handover.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "support/log_capture.h"
#include "support/wait_until.h"
#include "xlib/core/loop_thread.h"
#include "xlib/core/qt_ui_handover.h"
#include "xlib/core/queued_ui_handover.h"

using namespace std::chrono_literals;
using kq::core::HandoverResult;

namespace {

// One QCoreApplication for the whole process, built on first use and never destroyed; argc and
// argv are static because Qt keeps referring to them while the application lives.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "ui_handover_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

// Runs what the UI thread would run later on its own: queued calls, or the Qt events.
void settle(kq::core::QueuedUiHandover& service) {
    // serve runs the queued calls on this thread.
    service.serve();
}
void settle(kq::core::QtUiHandover&) {
    QCoreApplication::processEvents();
}

}  // namespace

// A poller-like worker: its first pass hands a state to the UI thread, then it waits a second.
class StateHander : public TXLoopThread {
    Q_OBJECT
public:
    StateHander(Construct c, kq::core::UiHandover& service)
        : TXLoopThread(c, true), service_(service) {
        setWaitMS(1000);
    }
    std::atomic<int> delivered{0};
    // The thread the handed call ran on; the tests compare it with the test thread.
    std::atomic<std::thread::id> ranOn{};
    std::atomic<HandoverResult> result{HandoverResult::Failed};
    std::atomic<bool> handed{false};
    std::atomic<int>* alsoCount = nullptr;  // set before Start

protected:
    void Work() override {
        // Only the first pass hands a call over; later passes return at once, so the worker just
        // keeps looping.
        if (handed) return;
        handed = true;
        result = service_.call([this] {
            ++delivered;
            if (alsoCount) ++*alsoCount;
            ranOn = std::this_thread::get_id();
        });
    }

private:
    kq::core::UiHandover& service_;
};

template <class Service>
class HandoverTest : public ::testing::Test {
protected:
    HandoverTest() {
        // The application is made only for the Qt service, which delivers through Qt events.
        if constexpr (std::is_same_v<Service, kq::core::QtUiHandover>) app();
    }
    // Starts a worker and returns once its hand-over is queued, unserved.
    StateHander* startBlockedWorker() {
        // Counts against the calls already pending, so a call queued earlier by another thread
        // cannot satisfy the wait.
        const std::size_t before = service.pending();
        auto* worker = TXLoopThread::create<StateHander>(service);
        worker->Start();
        EXPECT_TRUE(waitUntil([&] { return service.pending() == before + 1; }));
        return worker;
    }
    Service service;
};

using Services = ::testing::Types<kq::core::QueuedUiHandover, kq::core::QtUiHandover>;
TYPED_TEST_SUITE(HandoverTest, Services);

TYPED_TEST(HandoverTest, StoppingAWorkerBlockedInAHandOverDeliversItOnceAndCompletes) {
    StateHander* worker = this->startBlockedWorker();
    // The worker is marked to stop while still blocked in call; waitServing then runs its pending
    // call on this thread and waits for the worker to end.
    worker->setkill(true);
    EXPECT_TRUE(this->service.waitServing(*worker, 5s));
    EXPECT_EQ(worker->result, HandoverResult::Ran);
    EXPECT_EQ(worker->ranOn.load(), std::this_thread::get_id());
    settle(this->service);  // the UI's own later turn must not run it again
    EXPECT_EQ(worker->delivered, 1);
    EXPECT_EQ(this->service.pending(), 0u);
    EXPECT_TRUE(txthread::Free(worker));
}

TYPED_TEST(HandoverTest, AfterCloseAPendingHandOverIsDroppedAndTheThreadStillEnds) {
    StateHander* worker = this->startBlockedWorker();
    // After close the pending call is dropped, not run, and later calls return Dropped while post
    // returns false.
    this->service.close();
    worker->setkill(true);
    EXPECT_TRUE(this->service.waitServing(*worker, 5s));
    EXPECT_EQ(worker->result, HandoverResult::Dropped);
    settle(this->service);
    EXPECT_EQ(worker->delivered, 0);
    EXPECT_EQ(this->service.call([] {}), HandoverResult::Dropped);
    EXPECT_FALSE(this->service.post([] {}));
    EXPECT_TRUE(txthread::Free(worker));
}

TYPED_TEST(HandoverTest, WaitServingRunsOnlyTheWaitedWorkersCalls) {
    std::atomic<int> otherRan{0};
    std::atomic<bool> release{false};
    // Stays alive meanwhile, so that the worker cannot reuse its thread id.
    std::thread other([&] {
        this->service.post([&] { ++otherRan; });
        waitUntil([&] { return release.load(); });
    });
    // The other thread's call is queued first, so otherRan staying zero shows that waitServing ran
    // only the worker's call.
    ASSERT_TRUE(waitUntil([&] { return this->service.pending() == 1; }));
    StateHander* worker = this->startBlockedWorker();
    worker->setkill(true);
    EXPECT_TRUE(this->service.waitServing(*worker, 5s));
    EXPECT_EQ(worker->delivered, 1);
    EXPECT_EQ(otherRan, 0);
    release = true;
    other.join();
    settle(this->service);
    EXPECT_EQ(otherRan, 1);
    EXPECT_TRUE(txthread::Free(worker));
}

TYPED_TEST(HandoverTest, WaitServingGivesUpAfterItsBound) {
    // Never marked to stop, so the worker keeps looping after its call is served.
    auto* worker = TXLoopThread::create<StateHander>(this->service);
    worker->Start();
    EXPECT_TRUE(waitUntil([&] { return this->service.pending() == 1; }));
    EXPECT_FALSE(this->service.waitServing(*worker, 20ms));  // served, but it keeps looping
    EXPECT_EQ(worker->delivered, 1);
    EXPECT_TRUE(txthread::Free(worker));
}

TYPED_TEST(HandoverTest, OnTheUiThreadACallRunsAtOnceAndAThrowIsLoggedNotPassedOn) {
    LogCapture log;
    int ran = 0;
    // On the UI thread itself, call runs the function at once and returns Ran.
    EXPECT_EQ(this->service.call([&] { ++ran; }), HandoverResult::Ran);
    EXPECT_EQ(ran, 1);
    // A throw inside the call becomes Failed plus an error record, and the next call still runs.
    EXPECT_EQ(this->service.call([] { throw std::runtime_error("window gone"); }),
              HandoverResult::Failed);
    EXPECT_TRUE(
        log.has("UiHandover", "handover = window gone", static_cast<int>(TxLogLevel::Error)));
    EXPECT_EQ(this->service.call([&] { ++ran; }), HandoverResult::Ran);
}

TEST(QueuedUiHandover, FreeServingStopsAWorkerBlockedInAHandOverThroughTheInstalledService) {
    kq::core::QueuedUiHandover service;
    // freeServing goes through the installed service, so the service is installed here and removed
    // at the end.
    kq::core::setUiHandover(&service);
    std::atomic<int> delivered{0};
    auto* worker = TXLoopThread::create<StateHander>(service);
    worker->alsoCount = &delivered;
    worker->Start();
    ASSERT_TRUE(waitUntil([&] { return service.pending() == 1; }));
    // The worker is not freed afterwards, so freeServing must end and free it; the count lives
    // outside the worker and can be read after.
    EXPECT_TRUE(kq::core::freeServing(worker, 5s));
    EXPECT_EQ(delivered, 1);
    kq::core::setUiHandover(nullptr);
}

TEST(QueuedUiHandover, ACallNobodyTakesInTimeIsWithdrawnAndNeverRuns) {
    kq::core::QueuedUiHandover service;
    std::atomic<int> ran{0};
    HandoverResult result = HandoverResult::Ran;
    // Nobody serves within 20 ms, so the call is withdrawn and returns Dropped; serve then finds
    // nothing to run.
    std::thread worker([&] { result = service.call([&] { ++ran; }, 20ms); });
    worker.join();
    EXPECT_EQ(result, HandoverResult::Dropped);
    EXPECT_EQ(service.serve(), 0);
    EXPECT_EQ(ran, 0);
}

TEST(QtUiHandover, WorkerCallsRunOnTheMainEventLoopAndPostCanQuitIt) {
    app();
    kq::core::QtUiHandover service;
    std::atomic<HandoverResult> result{HandoverResult::Dropped};
    std::thread::id ranOn;
    // The worker's call runs on the main loop, and its post then quits that loop, so exec returns
    // 0.
    std::thread worker([&] {
        result = service.call([&] { ranOn = std::this_thread::get_id(); });
        service.post([] { QCoreApplication::quit(); });
    });
    // exit(1) after 5 s makes exec return 1 and fail the check if the quit never arrives.
    QTimer::singleShot(5000, &app(), [] { QCoreApplication::exit(1); });  // bound only
    EXPECT_EQ(QCoreApplication::exec(), 0);
    worker.join();
    EXPECT_EQ(result, HandoverResult::Ran);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

#include "ui_handover_test.moc"
