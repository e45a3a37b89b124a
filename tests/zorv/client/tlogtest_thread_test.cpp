#include <gtest/gtest.h>

#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "zorv/client/tlogtest.h"

namespace {

TEST(LoggerThreads, EightThreadsFirstCallForOneNameGetOneLogger) {
    constexpr int kThreads = 8;
    for (int round = 0; round < 20; ++round) {
        std::string name = "RaceClass" + std::to_string(round);
        std::latch start(kThreads);
        std::vector<tlogtest*> seen(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                seen[i] = &zorvCFG(name);
                seen[i]->Send("hello", xWarn);
            });
        for (auto& t : threads) t.join();
        std::set<tlogtest*> distinct(seen.begin(), seen.end());
        EXPECT_EQ(distinct.size(), 1u) << name;
        EXPECT_EQ((*distinct.begin())->msgcount(), kThreads) << name;
    }
}

TEST(LoggerThreads, MasterAndClassLoggersMadeConcurrentlyAreUnique) {
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<tlogtest*> masters(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            masters[i] = &zorv();
            zorvCFG("Mixed" + std::to_string(i % 2)).Send("x", xError);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::set<tlogtest*>(masters.begin(), masters.end()).size(), 1u);
    EXPECT_EQ(zorvCFG("Mixed0").msgcount() + zorvCFG("Mixed1").msgcount(), kThreads);
}

}  // namespace
