// Saves and loads from two threads at once, as the UI and the update thread do.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/reflection/class_registry.h"
#include "x_test_classes.h"
#include "xlib/json/properties/x_persistence.h"

namespace {

// Each thread keeps its own objects; the runs share nothing but the run mutex.
int RoundTrips(int seed, int rounds) {
    int wrong = 0;
    for (int i = 0; i < rounds; ++i) {
        tXAll source;
        // Values differ per thread and per round: seed 2, round 5 gives 2005, so a load that
        // picked up the other thread's data would not match.
        source.m_pollMS = seed * 1000 + i;
        source.m_name = QString::number(seed);
        source.m_parts.add()->m_value = i;
        XPersistence save;
        // Alternates the class-type member between its two settings, so both shapes of text are
        // written and read while the other thread runs.
        save.ClassTypeVariable = (i % 2 == 0) ? "" : "$type";
        std::string text;
        save.AMSaveSettingsToStream(&source, 1, {}, true, false, false, true, text);

        tXAll target;
        XPersistence load;
        load.ClassTypeVariable = save.ClassTypeVariable;
        load.AMLoadSettingsFromStream(&target, 1, {}, true, false, false, true, text);
        // A mismatch is counted rather than asserted, and the test checks the total once, after
        // both threads have joined.
        if (target.m_pollMS != source.m_pollMS || target.m_name != source.m_name ||
            target.m_parts.count() != 1 || target.m_parts.at(0)->m_value != i) {
            ++wrong;
        }
    }
    return wrong;
}

TEST(XPersistenceThreads, RunsFromTwoThreadsKeepTheirOwnSettings) {
    kq::refl::classRegistry().add<tXPart>();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int seed = 1; seed <= 2; ++seed) {
        // seed is captured by value because the loop variable changes; the atomic sum lets both
        // threads add their counts without a race.
        threads.emplace_back([seed, &wrong] { wrong += RoundTrips(seed, 200); });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(XPersistenceThreads, ACallerMayHoldTheRunMutexAroundARun) {
    // The guard owns the run mutex for the whole test, so the save below runs on a thread that
    // already holds it.
    std::lock_guard outer(XPersistence::RunMutex());
    tXNested net;
    XPersistence run;
    run.ClassTypeVariable.clear();
    std::string text;
    run.SaveSettingsToStream(&net, text);
    EXPECT_EQ(text, R"({"host":"localhost","port":4747})");
}

}  // namespace
