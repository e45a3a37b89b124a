/*
 * Tests TXLoopThread, the base for threads that call Work over and over with a wait of WaitMS
 * between passes. Each test builds a subclass through TXLoopThread::create, which calls init after
 * the derived constructor; threads built suspended begin at Start, WaitFor waits for the loop to
 * end, and txthread::Free must return true for every thread made. The wait counts one-second steps
 * that setSleepStep shortens, and setkill ends it at once. Also checked: an exception in Work,
 * pause and resume, thread names, and the published properties the watch thread reads.
 */
#include "xlib/core/loop_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/reflection/class_properties.h"
#include "support/log_capture.h"
#include "support/wait_until.h"
#include "xlib/core/thread_manager.h"

using namespace std::chrono_literals;

// Records the sleeps of the wait after the first pass, then stops itself on the second.
class SleepCounter : public TXLoopThread {
    Q_OBJECT
public:
    explicit SleepCounter(Construct c) : TXLoopThread(c, true) {}
    // Stays -1 unless a second pass ran.
    std::atomic<int> sleepsAfterFirstPass{-1};

protected:
    void Work() override {
        // Pass two comes after the first wait, so SleepsInLastWait then counts that wait's sleeps;
        // setkill ends the loop after this pass.
        if (LoopCount() == 2) {
            sleepsAfterFirstPass = SleepsInLastWait();
            setkill(true);
        }
    }
};

struct WaitCase {
    int waitMS;
    qint64 passes;
    int sleeps;  // sleeps between the first and the second pass
};

class LoopWaitTable : public ::testing::TestWithParam<WaitCase> {};

TEST_P(LoopWaitTable, WaitsWholeSecondsUntilWaitMSHasPassed) {
    const WaitCase c = GetParam();
    auto* t = TXLoopThread::create<SleepCounter>();
    t->setSleepStep(1ms);
    t->setWaitMS(c.waitMS);
    t->Start();
    ASSERT_TRUE(t->WaitFor(5s));
    EXPECT_EQ(t->LoopCount(), c.passes);
    if (c.passes == 2) {
        EXPECT_EQ(t->sleepsAfterFirstPass, c.sleeps);
    }
    // Once the loop has ended the thread no longer reports Waiting.
    EXPECT_FALSE(t->Waiting());
    EXPECT_TRUE(txthread::Free(t));
}

// Each whole or partial second of WaitMS is one sleep: 500 and 1000 give 1, 1001 gives 2, 2500
// gives 3; WaitMS 0 ends after a single pass with no wait.
INSTANTIATE_TEST_SUITE_P(Loop, LoopWaitTable,
                         ::testing::Values(WaitCase{0, 1, 0}, WaitCase{500, 2, 1},
                                           WaitCase{1000, 2, 1}, WaitCase{1001, 2, 2},
                                           WaitCase{2500, 2, 3}));

// A negative WaitMS would run the passes back to back; it is taken as 0 (one pass), and said so.
TEST(LoopThread, NegativeWaitMSIsTakenAsTheDefault) {
    LogCapture capture;
    auto* t = TXLoopThread::create<SleepCounter>();
    t->setWaitMS(-1);
    EXPECT_EQ(t->WaitMS(), 0);
    EXPECT_TRUE(capture.has("SleepCounter", "WaitMS = -1 is negative; the default 0 is used",
                            static_cast<int>(TxLogLevel::Warning)));
    t->Start();
    ASSERT_TRUE(t->WaitFor(5s));
    EXPECT_EQ(t->LoopCount(), 1);
    EXPECT_TRUE(txthread::Free(t));
}

class Idle : public TXLoopThread {
    Q_OBJECT
public:
    // Defaults to suspended, so the tests call Start themselves.
    explicit Idle(Construct c, bool suspended = true) : TXLoopThread(c, suspended) {}
    std::atomic<int> works{0};

protected:
    void Work() override { ++works; }
};

// Kill wakes the wait at once; missed, the wait would last its ten seconds.
TEST(LoopThread, KillEndsATenSecondWaitAtOnce) {
    auto* t = TXLoopThread::create<Idle>();
    t->setWaitMS(10000);  // real one-second steps
    t->Start();
    // Waiting means the first pass ran and the long wait has begun.
    ASSERT_TRUE(waitUntil([&] { return t->Waiting(); }));
    const auto killed = std::chrono::steady_clock::now();
    t->setkill(true);
    ASSERT_TRUE(t->WaitFor(5s));
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 2s);
    // Only the pass before the wait ran; the kill does not run Work again.
    EXPECT_EQ(t->works, 1);
    EXPECT_TRUE(txthread::Free(t));
}

class Thrower : public TXLoopThread {
    Q_OBJECT
public:
    // false leaves it unsuspended, so it runs without Start, which this test never calls.
    explicit Thrower(Construct c) : TXLoopThread(c, false) {}

protected:
    void Work() override { throw std::runtime_error("disk on fire"); }
};

TEST(LoopThread, ExceptionInWorkIsLoggedAndEndsOnlyThatThread) {
    LogCapture log;
    auto* other = TXLoopThread::create<Idle>();
    other->setSleepStep(1ms);
    other->setWaitMS(1000);
    other->Start();

    auto* t = TXLoopThread::create<Thrower>();
    ASSERT_TRUE(t->WaitFor(5s));
    // The exception's message is kept as FatalException and logged at Error level as Work =
    // message.
    EXPECT_EQ(t->FatalException(), "disk on fire");
    EXPECT_TRUE(log.has("Thrower", "Work = disk on fire", static_cast<int>(TxLogLevel::Error)));

    // The neighbour keeps looping after the throw.
    const int seen = other->works;
    EXPECT_TRUE(waitUntil([&] { return other->works > seen + 2; }));
    EXPECT_TRUE(txthread::Free(t));
    EXPECT_TRUE(txthread::Free(other));
}

// Members made in the constructor must be visible to init, and init's work to the loop.
class TwoPhase : public TXLoopThread {
    Q_OBJECT
public:
    // label_ is set here, before create calls init.
    TwoPhase(Construct c, std::string label) : TXLoopThread(c, false), label_(std::move(label)) {}
    std::string initSaw;
    std::atomic<bool> workSawInit{false};

protected:
    void init() override { initSaw = label_; }
    void Work() override { workSawInit = initSaw == label_; }

private:
    std::string label_;
};

TEST(LoopThread, CreateRunsInitAfterTheDerivedConstructorAndBeforeTheLoop) {
    auto* t = TXLoopThread::create<TwoPhase>("built");
    ASSERT_TRUE(t->WaitFor(5s));  // WaitMS 0: one pass
    EXPECT_EQ(t->initSaw, "built");
    EXPECT_TRUE(t->workSawInit);
    EXPECT_TRUE(txthread::Free(t));
}

TEST(LoopThread, FreeNeverHangsOnAPausedRunningOrUnstartedThread) {
    auto* unstarted = TXLoopThread::create<Idle>();
    auto* paused = TXLoopThread::create<Idle>();
    // Paused before Start, so the thread stops before its first Work, as works 0 below shows.
    paused->Pause();
    paused->Start();
    ASSERT_TRUE(waitUntil([&] { return paused->paused(); }));
    auto* waiting = TXLoopThread::create<Idle>();
    waiting->setWaitMS(60000);
    waiting->Start();
    ASSERT_TRUE(waitUntil([&] { return waiting->Waiting(); }));

    EXPECT_EQ(paused->works, 0);
    EXPECT_EQ(unstarted->works, 0);
    EXPECT_TRUE(txthread::Free(unstarted));
    // Free with a bound returns true for a paused thread and for one in a 60 second wait.
    EXPECT_TRUE(txthread::Free(paused, 2s));
    EXPECT_TRUE(txthread::Free(waiting, 2s));
}

TEST(LoopThread, UnPauseResumesTheLoop) {
    auto* t = TXLoopThread::create<Idle>();
    t->setSleepStep(1ms);
    t->setWaitMS(1000);
    t->Pause();
    t->Start();
    ASSERT_TRUE(waitUntil([&] { return t->paused(); }));
    t->UnPause();
    EXPECT_TRUE(waitUntil([&] { return t->works >= 2; }));
    // After UnPause no pause is requested any more.
    EXPECT_FALSE(t->RequestPause());
    EXPECT_TRUE(txthread::Free(t));
}

class tKQZ : public TXLoopThread {
    Q_OBJECT
public:
    explicit tKQZ(Construct c) : TXLoopThread(c, true) {}
};

TEST(LoopThread, RegistrationNamesByClassAndCountAfterTheAppend) {
    // The thread manager gives the names: the class name, a dash and a count that runs across
    // classes, starting at 1.
    kq::core::startThreadManager();
    auto* first = TXLoopThread::create<tKQZ>();
    auto* second = TXLoopThread::create<Idle>();
    EXPECT_EQ(first->name(), "tKQZ - 1");
    EXPECT_EQ(second->name(), "Idle - 2");
    EXPECT_TRUE(txthread::Free(first));
    EXPECT_TRUE(txthread::Free(second));
    kq::core::shutdownThreadManager();
}

TEST(LoopThread, PublishesItsStateWithWatchMarksForTheWatchThread) {
    const auto& props = kq::refl::propertiesOf(TXLoopThread::staticMetaObject);
    std::vector<std::string> names;
    for (const kq::refl::Property* p : props.published()) names.push_back(p->name());
    const std::vector<std::string> expected{
        "canfree",     "kill",        "name",      "suspended",   "started",
        "threadid",    "priority",    "WaitMS",    "Waiting",     "LoopCount",
        "WaitStarted", "LoopStarted", "LoopEnded", "LoopRunTime", "paused",
        "StopWaiting", "enabled",     "LR",        "LR2"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(props.find("LoopCount")->kind(), kq::refl::PropertyKind::Int64);
    EXPECT_EQ(props.find("LoopEnded")->kind(), kq::refl::PropertyKind::DateTime);
    EXPECT_EQ(props.find("WaitMS")->kind(), kq::refl::PropertyKind::Integer);
    // TW marks the properties the watch thread reports; WaitMS lacks it, so the live-watch reply
    // leaves it out.
    for (const char* watched : {"Waiting", "LoopCount", "LoopEnded", "LoopRunTime"})
        EXPECT_TRUE(props.find(watched)->hasAttribute("TW")) << watched;
    EXPECT_FALSE(props.find("WaitMS")->hasAttribute("TW"));
}

TEST(LoopThread, LoopRunTimeIsTheLastPassInWholeMilliseconds) {
    class Slow : public TXLoopThread {
    public:
        explicit Slow(Construct c) : TXLoopThread(c, false) {}

    protected:
        void Work() override { std::this_thread::sleep_for(5ms); }
    };
    auto* t = TXLoopThread::create<Slow>();
    ASSERT_TRUE(t->WaitFor(5s));
    bool whole = false;
    // LoopRunTime is text; toInt's flag checks it is a whole number of milliseconds, at least the
    // 5 ms Work sleeps.
    const int ms = t->LoopRunTime().toInt(&whole);
    EXPECT_TRUE(whole) << t->LoopRunTime().toStdString();
    EXPECT_GE(ms, 5);
    // LoopStarted and LoopEnded bracket that one pass.
    EXPECT_LT(t->LoopStarted(), t->LoopEnded());
    EXPECT_TRUE(txthread::Free(t));
}

#include "loop_thread_test.moc"
