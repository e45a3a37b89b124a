#include "xlib/core/thread_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "log_capture.h"
#include "wait_until.h"
#include "xlib/core/loop_thread.h"

using namespace std::chrono_literals;

namespace {
std::atomic<int> gDestroyed{0};
}

class Tracked : public TXLoopThread {
    Q_OBJECT
public:
    explicit Tracked(Construct c) : TXLoopThread(c, true) {
        setSleepStep(1ms);
        setWaitMS(1000);
    }
    ~Tracked() override { ++gDestroyed; }
};

class ThreadManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gDestroyed = 0;
        xlib::startThreadManager();
    }
    void TearDown() override { xlib::shutdownThreadManager(); }
    static bool listed(txthread* t) {
        const auto list = TM()->Threads();
        return std::find(list.begin(), list.end(), t) != list.end();
    }
};

TEST_F(ThreadManagerTest, FreesThreadsMarkedCanfreeInItsNextPass) {
    LogCapture log;
    auto* running = TXLoopThread::create<Tracked>();
    auto* paused = TXLoopThread::create<Tracked>();
    auto* unstarted = TXLoopThread::create<Tracked>();
    auto* kept = TXLoopThread::create<Tracked>();
    running->Start();
    paused->Pause();
    paused->Start();
    kept->Start();
    ASSERT_TRUE(waitUntil([&] { return paused->paused(); }));
    const QString keptName = kept->name();
    const QString pausedName = paused->name();

    running->setcanfree(true);
    paused->setcanfree(true);
    unstarted->setcanfree(true);
    ASSERT_TRUE(waitUntil([] { return gDestroyed == 3; }));

    EXPECT_EQ(TM()->Threads(), std::vector<txthread*>{kept});
    EXPECT_EQ(kept->name(), keptName);
    EXPECT_TRUE(log.hasText("Killing " + pausedName.toStdString()));
    EXPECT_TRUE(txthread::Free(kept));
    EXPECT_EQ(gDestroyed, 4);
}

TEST_F(ThreadManagerTest, CountsRegisteredThreadsByState) {
    auto* running = TXLoopThread::create<Tracked>();
    auto* finished = TXLoopThread::create<Tracked>();
    running->Start();
    finished->setWaitMS(0);
    finished->Start();
    ASSERT_TRUE(finished->WaitFor(5s));
    // Two whole passes after the states settled.
    const long seen = TM()->Passes();
    ASSERT_TRUE(waitUntil([&] { return TM()->Passes() >= seen + 2; }));
    EXPECT_EQ(TM()->ThreadCount(), 1);
    EXPECT_EQ(TM()->ThreadsFinished(), 1);
    EXPECT_EQ(TM()->ThreadsCanFree(), 0);
    EXPECT_TRUE(txthread::Free(running));
    EXPECT_TRUE(txthread::Free(finished));
}

TEST_F(ThreadManagerTest, AThreadFreedByItsOwnerLeavesTheList) {
    auto* a = TXLoopThread::create<Tracked>();
    auto* b = TXLoopThread::create<Tracked>();
    a->Start();
    ASSERT_TRUE(listed(a));
    EXPECT_TRUE(txthread::Free(a));
    EXPECT_FALSE(listed(a));
    EXPECT_TRUE(listed(b));
    EXPECT_TRUE(txthread::Free(b));
}

TEST_F(ThreadManagerTest, ShutdownStopsRegisteredThreadsAndLeavesFreeingToTheirOwners) {
    auto* t = TXLoopThread::create<Tracked>();
    t->setSleepStep(1000ms);
    t->setWaitMS(60000);
    t->Start();
    ASSERT_TRUE(waitUntil([&] { return t->Waiting(); }));
    xlib::shutdownThreadManager();
    EXPECT_EQ(TM(), nullptr);
    EXPECT_TRUE(t->kill());
    EXPECT_TRUE(t->WaitFor(2s));
    EXPECT_EQ(gDestroyed, 0);
    EXPECT_TRUE(txthread::Free(t));
    xlib::startThreadManager();  // for TearDown
}

TEST_F(ThreadManagerTest, CanKillAllFreesEveryThreadAndEndsTheManager) {
    LogCapture log;
    TXLoopThread::create<Tracked>()->Start();
    TXLoopThread::create<Tracked>();
    TM()->CanKillAll();
    ASSERT_TRUE(waitUntil([] { return gDestroyed == 2; }));
    EXPECT_TRUE(waitUntil([&] { return log.hasText("Bye"); }));
    EXPECT_TRUE(TM()->Threads().empty());
}

#include "thread_manager_test.moc"
