#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/xlib/settings/settings_fixtures.h"
#include "xlib/settings/txjson_cache.h"
#include "xlib/settings/xj.h"

namespace {

// Like the device poller beside the UI thread: objects are made, written, read and freed on
// several threads at once. Each run must see only its own object, and the cache must end as it
// began.
TEST(XjThreadTest, RunsOnSeveralThreadsStayApartAndLeaveNoCacheEntries) {
    const std::size_t before = xJson().objectCount();
    constexpr int kThreads = 4;
    constexpr int kRounds = 150;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &mismatches] {
            for (int i = 0; i < kRounds; ++i) {
                const int port = t * 1000 + i;
                tSwitchCFG source;
                source.port = port;
                source.host = std::string("h").append(std::to_string(t));
                const std::string json = xj(&source, true);
                tSwitchCFG copy;
                if (!xjtoObject(json, &copy, true) || copy.port != port ||
                    copy.host != source.host) {
                    ++mismatches;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(xJson().objectCount(), before);
}

}  // namespace
