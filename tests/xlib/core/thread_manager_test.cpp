/*
 * Checks the process-wide thread manager reached through TM(): how its passes free loop threads
 * marked canfree, how it counts registered threads by state, how threads freed by their owners
 * leave its list, and how shutdown and CanKillAll end it. Each fixture test starts a fresh manager
 * in SetUp and shuts it down in TearDown. gDestroyed counts Tracked and Blocker destructors, so a
 * test can wait until a thread has really been deleted on the manager's side. The last test runs
 * with no global manager: it fills its own TTM before Start and catches that manager's first pass
 * while it waits on a thread it is freeing.
 */
#include "xlib/core/thread_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <initializer_list>
#include <mutex>

#include "support/log_capture.h"
#include "support/wait_until.h"
#include "xlib/core/loop_thread.h"

using namespace std::chrono_literals;

namespace {
// Deletion happens on the manager's thread, so tests poll this counter through waitUntil instead
// of checking it once.
std::atomic<int> gDestroyed{0};
}

class Tracked : public TXLoopThread {
    Q_OBJECT
public:
    explicit Tracked(Construct c) : TXLoopThread(c, true) {
        setSleepStep(1ms);
        setWaitMS(1000);
    }
    // Bumping the counter is how the tests see that the manager, and not the owner, deleted the
    // object.
    ~Tracked() override { ++gDestroyed; }
};

class ThreadManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset before the manager starts, so deletions from an earlier test never satisfy this
        // test's waits.
        gDestroyed = 0;
        kq::core::startThreadManager();
    }
    void TearDown() override { kq::core::shutdownThreadManager(); }
    // Checks membership in a snapshot of the manager's list taken through Threads().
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
    // Start on a paused thread leaves it paused; waiting here makes the freeing pass meet it
    // paused, and the test expects a "Killing" line for it.
    ASSERT_TRUE(waitUntil([&] { return paused->paused(); }));
    // The names are read now because three of the threads are deleted by the manager before the
    // checks below.
    const QString keptName = kept->name();
    const QString pausedName = paused->name();

    running->setcanfree(true);
    paused->setcanfree(true);
    unstarted->setcanfree(true);
    // Three destructors means running, paused and unstarted are all gone, while kept, never
    // marked, stays.
    ASSERT_TRUE(waitUntil([] { return gDestroyed == 3; }));

    EXPECT_EQ(TM()->Threads(), std::vector<txthread*>{kept});
    EXPECT_EQ(kept->name(), keptName);
    EXPECT_TRUE(log.hasText("Killing " + pausedName.toStdString()));
    // kept is freed by its owner here, and its destructor raises the count to four.
    EXPECT_TRUE(txthread::Free(kept));
    EXPECT_EQ(gDestroyed, 4);
}

TEST_F(ThreadManagerTest, CountsRegisteredThreadsByState) {
    auto* running = TXLoopThread::create<Tracked>();
    auto* finished = TXLoopThread::create<Tracked>();
    running->Start();
    // With a zero wait this thread ends by itself, which WaitFor confirms, while running keeps
    // looping.
    finished->setWaitMS(0);
    finished->Start();
    ASSERT_TRUE(finished->WaitFor(5s));
    // Two whole passes after the states settled.
    const long seen = TM()->Passes();
    ASSERT_TRUE(waitUntil([&] { return TM()->Passes() >= seen + 2; }));
    // The running thread counts in ThreadCount and the ended one in ThreadsFinished; neither was
    // marked, so ThreadsCanFree is zero.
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
    // A started thread freed by its owner leaves the list at once, with no pass needed, and b
    // stays listed.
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
    // Waiting means the thread is in its long wait, so the shutdown below meets a live thread.
    ASSERT_TRUE(waitUntil([&] { return t->Waiting(); }));
    kq::core::shutdownThreadManager();
    EXPECT_EQ(TM(), nullptr);
    // After shutdown TM() is null but the thread is untouched: it must still be killed, and
    // gDestroyed stays zero until its owner frees it.
    EXPECT_TRUE(t->kill());
    EXPECT_TRUE(t->WaitFor(2s));
    EXPECT_EQ(gDestroyed, 0);
    EXPECT_TRUE(txthread::Free(t));
    kq::core::startThreadManager();  // for TearDown
}

TEST_F(ThreadManagerTest, CanKillAllFreesEveryThreadAndEndsTheManager) {
    LogCapture log;
    TXLoopThread::create<Tracked>()->Start();
    TXLoopThread::create<Tracked>();
    // Both threads, started or not, are deleted by the manager, which then logs "Bye" as it ends
    // and leaves an empty list.
    TM()->CanKillAll();
    ASSERT_TRUE(waitUntil([] { return gDestroyed == 2; }));
    EXPECT_TRUE(waitUntil([&] { return log.hasText("Bye"); }));
    EXPECT_TRUE(TM()->Threads().empty());
}

// Blocks its pass until the test lets go, so that a manager freeing it is caught mid-free.
class Blocker : public TXLoopThread {
    Q_OBJECT
public:
    explicit Blocker(Construct c) : TXLoopThread(c, true) {}
    ~Blocker() override { ++gDestroyed; }
    // Set once the pass has begun, so the test marks the blocker canfree only while its pass is
    // underway.
    std::atomic<bool> inWork{false};
    void release() {
        // Notified under the lock: once the pass ends the manager may free this at once.
        std::lock_guard lock(mutex_);
        released_ = true;
        cv_.notify_all();
    }

protected:
    // The 10 s bound on wait_for keeps the pass from hanging forever if release is never called.
    void Work() override {
        inWork = true;
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, 10s, [this] { return released_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
};

// A manager of its own, filled before it starts, so that its first pass sees every flag.
TEST(ThreadManagerPass, CountsThenFreesOutsideItsLock) {
    // A running global manager could free these threads before this TTM's first pass does.
    ASSERT_EQ(TM(), nullptr);
    gDestroyed = 0;
    auto* unstarted = TXLoopThread::create<Tracked>();
    auto* blocker = TXLoopThread::create<Blocker>();
    auto* kept = TXLoopThread::create<Tracked>();
    blocker->Start();
    kept->Start();
    ASSERT_TRUE(waitUntil([&] { return blocker->inWork.load(); }));
    unstarted->setcanfree(true);
    blocker->setcanfree(true);

    TTM manager;
    // All three are added before Start, so the first pass already sees unstarted and blocker
    // marked.
    for (txthread* t : std::initializer_list<txthread*>{unstarted, blocker, kept}) manager.Add(t);
    manager.Start();

    // The manager waits for the blocker's pass to end; its list stays free to use meanwhile.
    ASSERT_TRUE(waitUntil([&] { return manager.ToFree() == std::vector<txthread*>{blocker}; }));
    // During that pass both marked threads have left the list and count in ThreadsCanFree.
    // unstarted is already deleted, giving a count of one and LastKill 1. blocker waits in ToFree
    // until its pass ends, while the list stays readable, so the freeing happens outside the
    // manager's lock.
    EXPECT_EQ(manager.Threads(), std::vector<txthread*>{kept});
    EXPECT_EQ(manager.ThreadsCanFree(), 2);
    EXPECT_EQ(manager.ThreadCount(), 1);
    EXPECT_EQ(manager.LastKill(), 1);
    EXPECT_EQ(gDestroyed, 1);

    // Ending the pass lets the manager finish freeing the blocker.
    blocker->release();
    ASSERT_TRUE(waitUntil([] { return gDestroyed == 2; }));
    // The local TTM is stopped by the test, and kept, never marked, is freed by its owner.
    EXPECT_TRUE(manager.Stop());
    EXPECT_TRUE(txthread::Free(kept));
}

#include "thread_manager_test.moc"
