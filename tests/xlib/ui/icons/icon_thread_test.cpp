// The icon thread alone: a stop whose bound runs out leaves the job under way to end by itself,
// refuses jobs until resumed, and the next job after a resume starts a fresh thread.
#include "xlib/ui/icons/icon_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Named {
    std::thread::id id;
    std::string name;
};

Named thisThread() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return {std::this_thread::get_id(), name};
}

bool waitUntil(const std::atomic<bool>& flag, std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!flag && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    return flag;
}

TEST(IconThread, AStopThatRunsOutLeavesTheJobToEndAndAResumeStartsAFreshThread) {
    std::promise<Named> began;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> heldEnded{false};
    std::atomic<bool> queuedRan{false};
    ASSERT_TRUE(kq::ui::runOnIconThread([&] {
        began.set_value(thisThread());
        released.wait();
        heldEnded = true;
    }));
    ASSERT_TRUE(kq::ui::runOnIconThread([&] { queuedRan = true; }));
    auto first = began.get_future();
    ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
    const Named held = first.get();
    EXPECT_EQ(held.name, kq::ui::kIconThreadName);
    EXPECT_TRUE(kq::ui::iconThreadBusy());

    EXPECT_FALSE(kq::ui::stopIconThread(50ms));  // the held job is still under way
    EXPECT_FALSE(kq::ui::iconThreadBusy());
    EXPECT_FALSE(kq::ui::runOnIconThread([] {}));

    kq::ui::resumeIconThread();
    std::promise<Named> next;
    ASSERT_TRUE(kq::ui::runOnIconThread([&] { next.set_value(thisThread()); }));
    auto second = next.get_future();
    ASSERT_EQ(second.wait_for(10s), std::future_status::ready);  // the held job does not block it
    const Named fresh = second.get();
    EXPECT_EQ(fresh.name, kq::ui::kIconThreadName);
    EXPECT_NE(fresh.id, held.id);

    release.set_value();
    EXPECT_TRUE(waitUntil(heldEnded, 10s));
    EXPECT_FALSE(queuedRan);  // dropped by the stop
    EXPECT_TRUE(kq::ui::stopIconThread(1000ms));
    kq::ui::resumeIconThread();
}

}  // namespace
