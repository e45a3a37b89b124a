#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <QGuiApplication>
#include <filesystem>
#include <thread>

#include "platform/sysinfo/fixed_system_source.h"
#include "platform/sysinfo/live_system_source.h"

namespace kq::sysinfo {
namespace {

std::string systemHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// Containers and virtual machines lack DMI, speeds, screens and often IPv6: only facts every
// Linux machine has are checked, the rest must merely not throw.
TEST(LiveSource, GathersThisMachineWithoutThrowing) {
    const LiveSystemSource live;
    SystemFacts facts;
    ASSERT_NO_THROW(facts = live.all());

    EXPECT_EQ(facts.hostName, systemHostName());
    EXPECT_EQ(facts.os.family, "Linux");
    EXPECT_FALSE(facts.os.name.empty());
    EXPECT_FALSE(facts.os.version.empty());
    EXPECT_EQ(std::filesystem::path(facts.executablePath).filename(), "platform_sysinfo_test");
    EXPECT_GE(facts.cpu.count, 1);
    EXPECT_GT(facts.memory.totalBytes, 0);
    EXPECT_TRUE(facts.screens.empty());  // no GUI application in this test

    for (const NetAdapter& adapter : facts.network.adapters) {
        EXPECT_NE(adapter.type, 772) << adapter.name << ": loopback is not an adapter";
        EXPECT_GT(adapter.index, 0) << adapter.name;
        EXPECT_TRUE(adapter.maxSpeed == -1 || adapter.maxSpeed > 0) << adapter.name;
    }
}

TEST(LiveSource, ScreensComeFromTheGuiApplication) {
    int argc = 1;
    char name[] = "platform_sysinfo_test";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);  // offscreen platform: one virtual screen

    const auto screens = LiveSystemSource().screens();
    ASSERT_FALSE(screens.empty());
    int primaries = 0;
    for (const auto& s : screens) primaries += s.primary ? 1 : 0;
    EXPECT_EQ(primaries, 1);
    EXPECT_GT(screens.front().width, 0);
    EXPECT_GT(screens.front().scale, 0);

    // Another thread must not touch the GUI thread's screens: it reads none.
    std::vector<ScreenInfo> fromWorker{ScreenInfo{}};
    std::thread worker([&] { fromWorker = LiveSystemSource().screens(); });
    worker.join();
    EXPECT_TRUE(fromWorker.empty());
}

TEST(FixedSource, AnswersWithTheFactsItHolds) {
    SystemFacts given;
    given.hostName = "bench-7";
    given.userName = "tester";
    given.os.family = "Linux";
    NetAdapter eth;
    eth.name = "eth0";
    given.network.adapters.push_back(eth);
    FixedSystemSource fixed(given);
    const SystemSource& source = fixed;

    EXPECT_EQ(source.hostName(), "bench-7");
    EXPECT_EQ(source.all().userName, "tester");
    ASSERT_EQ(source.network().adapters.size(), 1u);

    fixed.facts.hostName = "bench-8";
    EXPECT_EQ(source.hostName(), "bench-8");
}

}  // namespace
}  // namespace kq::sysinfo
