// A value and its lock in one object: whole reads and writes, and read-modify-write runs that
// several threads make at once without losing one.
#include "xlib/core/synchronized.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Pair {
    int count = 0;
    std::string text;
};

TEST(Synchronized, GetSetAndWithSeeOneValue) {
    kq::core::Synchronized<Pair> shared(Pair{1, "one"});
    EXPECT_EQ(shared.get().text, "one");
    shared.set(Pair{2, "two"});
    EXPECT_EQ(shared.with([](const Pair& p) { return p.count; }), 2);
    shared.with([](Pair& p) { p.text = "changed"; });
    EXPECT_EQ(shared.get().text, "changed");
    shared.write(&Pair::text, "member");
    EXPECT_EQ(shared.read(&Pair::text), "member");
    EXPECT_EQ(shared.read(&Pair::count), 2);
}

TEST(Synchronized, NoIncrementIsLostAcrossThreads) {
    kq::core::Synchronized<Pair> shared;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 10000; ++i) shared.with([](Pair& p) { ++p.count; });
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(shared.get().count, 40000);
}

}  // namespace
