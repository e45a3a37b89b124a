/*
 * Releases eight threads at once through a latch so each makes its first call to the logging
 * client together, with a configuration loader that logs and disables a class entry, then checks
 * for one load, one shared logger and all eight messages.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "zorv/client/log_environment.h"
#include "zorv/client/tlogcfg.h"
#include "zorv/client/tlogtest.h"

namespace {

// First use of the whole logging client from eight threads at once, with a configuration loader
// that itself logs: no deadlock, one load, one logger per name.
TEST(LoggerFirstUse, ConcurrentFirstUseWithALoggingLoader) {
    static bool ranBefore = false;
    // First use can happen only once per process, so a repeated run in the same process skips.
    if (std::exchange(ranBefore, true)) GTEST_SKIP() << "first use happens once per process";
    std::atomic<int> loads{0};
    kq::log::LogEnvironment environment;
    environment.configLoader = [&](tLogCFG&) {
        ++loads;
        // Logging from inside the loader re-enters the client while the first load is still
        // running.
        zorvCFG("TJSerial").Send("loading", xWarn);
        zorvCFG("TJSerial").MyCFG()->setEnable(false);
    };
    kq::log::installLogEnvironment(environment);
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<tlogtest*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Odd threads reach the default logger first, so two entry points race for the first
            // load.
            if (i % 2) zorv().Send("m", xWarn);
            seen[static_cast<std::size_t>(i)] = &zorvCFG("Shared");
            seen[static_cast<std::size_t>(i)]->Send("x", xWarn);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(loads.load(), 1);
    EXPECT_EQ(std::set<tlogtest*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(zorvCFG("Shared").msgcount(), kThreads);
    EXPECT_FALSE(zorvCFG("TJSerial").Enabled());
}

}  // namespace
