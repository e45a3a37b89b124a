/*
 * Runs the live system source on the machine running the test and the fixed source on given facts.
 * Live checks compare against gethostname and against facts every Linux machine has. The screens
 * reader is process-wide state set through setScreensSource, so any test that sets it resets it to
 * null.
 */
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "platform/sysinfo/fixed_system_source.h"
#include "platform/sysinfo/live_system_source.h"
#include "platform/sysinfo/screens.h"

namespace kq::sysinfo {
namespace {

std::string systemHostName() {
    // The buffer is zero-filled and one byte longer than HOST_NAME_MAX, and only size-1 is passed,
    // so the name stays terminated even when truncated.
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
    // The expected file name is the test binary's own, so renaming that build target breaks this
    // check.
    EXPECT_EQ(std::filesystem::path(facts.executablePath).filename(), "platform_sysinfo_test");
    EXPECT_GE(facts.cpu.count, 1);
    EXPECT_GT(facts.memory.totalBytes, 0);
    EXPECT_TRUE(facts.screens.empty());  // no screens reader installed in this test

    for (const NetAdapter& adapter : facts.network.adapters) {
        EXPECT_NE(adapter.type, 772) << adapter.name << ": loopback is not an adapter";
        EXPECT_GT(adapter.index, 0) << adapter.name;
        // -1 stands for an unknown speed, which the network build tests also pass through
        // unscaled; any other value must be positive.
        EXPECT_TRUE(adapter.maxSpeed == -1 || adapter.maxSpeed > 0) << adapter.name;
    }
}

TEST(LiveSource, ScreensComeFromTheInstalledReader) {
    const ScreenInfo wide{"wide", true, 0, 0, 3440, 1440, 1.0};
    setScreensSource([&] { return std::vector<ScreenInfo>{wide}; });
    auto screens = LiveSystemSource().screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].name, "wide");
    // all() goes through the same installed reader, so it carries the same single screen.
    EXPECT_EQ(LiveSystemSource().all().screens.size(), 1u);

    // A failing reader costs the screens only, not the other facts.
    setScreensSource([]() -> std::vector<ScreenInfo> { throw std::runtime_error("gone"); });
    EXPECT_TRUE(LiveSystemSource().screens().empty());
    EXPECT_EQ(LiveSystemSource().all().hostName, systemHostName());

    setScreensSource(nullptr);
    EXPECT_TRUE(LiveSystemSource().screens().empty());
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

    // The fixed source answers from its public facts member at the time of each call, so a later
    // change shows through the base reference.
    fixed.facts.hostName = "bench-8";
    EXPECT_EQ(source.hostName(), "bench-8");
}

}  // namespace
}  // namespace kq::sysinfo
