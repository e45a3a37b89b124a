/*
 * Stresses the logger registry and one logger's settings from several threads at once. The first
 * two tests check that concurrent first lookups by name, through zorvCFG and zorv, yield one
 * shared tlogtest per name and that every Send is counted. A std::latch releases all workers
 * together, so the lookups overlap as far as the scheduler allows. FreshName gives each round a
 * name the registry has not seen yet. The third test rewrites reflected properties and handlers
 * while sender threads keep logging, then stops them through an atomic flag before checking the
 * last written value.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/reflection/class_properties.h"
#include "zorv/client/tlogtest.h"
#include "zorv/client/zorvlog.h"

namespace {

// The registry lives for the process: a repeated run needs names no earlier run has used.
std::string FreshName(const std::string& stem) {
    // Static and atomic, so concurrent callers and repeated rounds never get the same suffix: each
    // call takes the next number, shared across all stems.
    static std::atomic<int> next{0};
    return stem + std::to_string(next++);
}

TEST(LoggerThreads, EightThreadsFirstCallForOneNameGetOneLogger) {
    constexpr int kThreads = 8;
    // Twenty rounds, each with a fresh name, give the race many chances to create a logger twice.
    for (int round = 0; round < 20; ++round) {
        const std::string name = FreshName("RaceClass");
        std::latch start(kThreads);
        std::vector<tlogtest*> seen(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                // Every thread blocks here until all eight have arrived, so their first lookups of
                // the name overlap.
                start.arrive_and_wait();
                seen[static_cast<std::size_t>(i)] = &zorvCFG(name);
                seen[static_cast<std::size_t>(i)]->Send("hello", xWarn);
            });
        for (auto& t : threads) t.join();
        // A set collapses equal pointers: a size of 1 means all eight threads got the same logger
        // object.
        std::set<tlogtest*> distinct(seen.begin(), seen.end());
        EXPECT_EQ(distinct.size(), 1u) << name;
        // Each thread sent once through the shared logger, so its count must be eight; a second
        // logger for the name would have taken some of the messages.
        EXPECT_EQ((*distinct.begin())->msgcount(), kThreads) << name;
    }
}

TEST(LoggerThreads, MasterAndClassLoggersMadeConcurrentlyAreUnique) {
    constexpr int kThreads = 8;
    const std::string mixed[] = {FreshName("Mixed"), FreshName("Mixed")};
    std::latch start(kThreads);
    std::vector<tlogtest*> masters(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            masters[static_cast<std::size_t>(i)] = &zorv();
            // i % 2 spreads the threads over the two fresh names, four threads each, so the two
            // counts checked below must add up to eight.
            zorvCFG(mixed[i % 2]).Send("x", xError);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::set<tlogtest*>(masters.begin(), masters.end()).size(), 1u);
    EXPECT_EQ(zorvCFG(mixed[0]).msgcount() + zorvCFG(mixed[1]).msgcount(), kThreads);
}

TEST(LoggerThreads, PropertiesAndHandlersChangeWhileOtherThreadsLog) {
    auto& logger = zorvCFG("Busy");
    const auto& props = kq::refl::propertiesOf(tlogtest::staticMetaObject);
    std::atomic<int> seen{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> senders;
    for (int i = 0; i < 4; ++i)
        senders.emplace_back([&] {
            while (!stop.load()) {
                logger.Send("x", xError);
                (void)logger.getisdev();
                (void)props.find("OwnerClass")->read(logger);
            }
        });
    // Two hundred rounds of writes race the senders' reads of the same logger and properties.
    for (int round = 0; round < 200; ++round) {
        props.find("OwnerClass")->write(logger, std::string(round % 2 ? "Busy.a" : "Busy"));
        props.find("server")->write(logger, std::string("host") + std::to_string(round));
        props.find("Dev")->write(logger, std::vector<std::string>{"A", "B"});
        logger.setOnLogSentSimples([&](const std::string&, const std::string&) { ++seen; });
        zorv().setOnEH([](const QObject*, const std::exception&) {});
    }
    // On a fast machine the rounds can end before a sender has run at all.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Wait up to ten seconds for at least one counted message before stopping the senders, so the
    // count check below does not depend on scheduling.
    while (logger.msgcount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    stop.store(true);
    for (auto& t : senders) t.join();
    zorvLog::setOnSend({});
    EXPECT_GT(logger.msgcount(), 0);
    // Only this loop writes server and round 199 is its last write, so the value must be
    // "host199".
    EXPECT_EQ(logger.server(), "host199");
}

}  // namespace
