// The worker the UI thread hands its exchanges to: jobs run one after another in the order given,
// on a thread named for the OS; a stop drops what has not begun, lets the running job end, and
// tells its owner when the thread is gone.
#include "xlib/core/serial_worker.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(SerialWorker, RunsJobsInOrderOnOneNamedThread) {
    kq::core::SerialWorker worker("KQZ requests");
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::string> names;
    std::promise<void> last;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(worker.post([&, i] {
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            std::lock_guard lock(mutex);
            order.push_back(i);
            names.emplace_back(name);
            if (i == 4) last.set_value();
        }));
    }
    ASSERT_EQ(last.get_future().wait_for(10s), std::future_status::ready);
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(names, std::vector<std::string>(5, "KQZ requests"));
}

TEST(SerialWorker, AStopDropsWhatHasNotBegunAndTellsWhenTheThreadIsGone) {
    kq::core::SerialWorker worker("held");
    std::atomic<int> endedCalls{0};
    worker.onEnded = [&] { ++endedCalls; };
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> began;
    std::atomic<int> ran{0};
    ASSERT_TRUE(worker.post([&] {
        began.set_value();
        released.wait();
        ++ran;
    }));
    ASSERT_TRUE(worker.post([&] { ++ran; }));
    ASSERT_EQ(began.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(worker.busy());

    worker.stop();  // returns at once: the running job is not waited for
    EXPECT_TRUE(worker.stopped());
    EXPECT_FALSE(worker.post([&] { ++ran; })) << "refused once stopped";
    EXPECT_FALSE(worker.ended());
    release.set_value();
    ASSERT_TRUE(worker.waitFor(10s));
    EXPECT_TRUE(worker.ended());
    EXPECT_EQ(ran.load(), 1) << "only the running job ran";
    EXPECT_EQ(endedCalls.load(), 1);
}

TEST(SerialWorker, AWorkerThatNeverBeganEndsAtItsStop) {
    kq::core::SerialWorker worker("idle");
    std::atomic<int> endedCalls{0};
    worker.onEnded = [&] { ++endedCalls; };
    EXPECT_FALSE(worker.busy());
    worker.stop();
    EXPECT_TRUE(worker.ended());
    EXPECT_EQ(endedCalls.load(), 1);
}

}  // namespace
