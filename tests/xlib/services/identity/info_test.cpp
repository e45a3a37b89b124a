/*
 * Tests three pieces of the identity service. rEXT strips the folder and one ".exe" from a path.
 * txInfo::icon picks an icon name with help from process-wide hooks set by setInfoIconHooks.
 * txInfoMan registers entries in creation order, across threads, and for the process between
 * startInfoRegistry and stopInfoRegistry. The hooks outlive any one test, so the InfoIcon fixture
 * clears them after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "xlib/services/identity/path_utils.h"
#include "xlib/services/identity/txinfoman.h"

using kq::services::startInfoRegistry;
using kq::services::stopInfoRegistry;

namespace {

// Both '\\' and '/' end the folder part, a dot inside a folder name is ignored, ".exe" is matched
// in any letter case, and only one occurrence is removed, so "a.exe.exe" keeps "a.exe".
TEST(rEXT, RemovesTheExtensionOnce) {
    const std::pair<const char*, const char*> cases[] = {
        {"app.exe", "app"},
        {"C:\\kq\\App.Setup.EXE", "App.Setup"},
        {"/opt/kq/a.exe.exe", "a.exe"},
        {"/opt/kq/name", "name"},
        {"dir.d/name", "name"},
        {"A.EXE.exe", "A.exe"},  // the first match without case is the leading one
        {"", ""},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(rEXT(path), expected) << path;
}

class InfoIcon : public ::testing::Test {
protected:
    // Resetting to empty hooks keeps a hook that captured a test's locals from being called after
    // that test ends.
    void TearDown() override { kq::services::setInfoIconHooks({}); }
};

TEST_F(InfoIcon, StoredNameElseClassIconWhenKnownElseDefault) {
    std::vector<std::string> asked;
    // The first hook answers whether an icon name exists; the second, left empty here, is what
    // GetIcons calls.
    kq::services::setInfoIconHooks({[&](const std::string& name) {
                                        asked.push_back(name);
                                        return name == "txFS-svg" || name == "-svg";
                                    },
                                    {}});
    struct Case {
        std::string stored, xClass, expected;
        bool asks;
    };
    // A stored icon wins without asking the hook. Otherwise xClass plus "-svg" is asked once and
    // used if the hook answers true, or else "x-svg" is used. An empty class asks for "-svg".
    const Case cases[] = {
        {"own-svg", "txFS", "own-svg", false},
        {"", "txFS", "txFS-svg", true},
        {"", "txOther", "x-svg", true},
        {"", "", "-svg", true},
    };
    for (const Case& c : cases) {
        asked.clear();
        txInfo info;
        info.setIcon(c.stored);
        info.setXClass(c.xClass);
        EXPECT_EQ(info.icon(), c.expected) << c.xClass;
        EXPECT_EQ(asked.size(), c.asks ? 1u : 0u);
        if (c.asks && !asked.empty()) {
            EXPECT_EQ(asked[0], c.xClass + "-svg");
        }
    }
}

TEST_F(InfoIcon, ReadingDoesNotStoreTheAnswer) {
    // icon() asks the hook on every call and keeps no answer, so clearing the hooks changes the
    // result on the same entry.
    kq::services::setInfoIconHooks({[](const std::string&) { return true; }, {}});
    txInfo info;
    info.setXClass("txFS");
    EXPECT_EQ(info.icon(), "txFS-svg");
    kq::services::setInfoIconHooks({});
    EXPECT_EQ(info.icon(), "x-svg");
}

// With no hook installed, nothing can confirm a class icon, so the default is returned.
TEST_F(InfoIcon, NoIconStoreGivesTheDefault) {
    txInfo info;
    info.setXClass("txFS");
    EXPECT_EQ(info.icon(), "x-svg");
}

TEST(InfoMan, KeepsEntriesInOrderOfCreation) {
    txInfoMan registry;
    txInfo& first = registry.create<txInfo>();
    first.setName("first");
    registry.Add(std::make_unique<txInfo>());
    // Add(nullptr) registers nothing: two creates and one non-null Add make the three entries.
    registry.Add(nullptr);
    txInfo& third = registry.create<txInfo>();
    const std::vector<txInfo*> infos = registry.Infos();
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos[0], &first);
    EXPECT_EQ(infos[2], &third);
}

TEST(InfoMan, GetIconsGoesToTheIconStore) {
    int calls = 0;
    // GetIcons calls the second hook, and with the hooks cleared it does nothing, so the count
    // stays at one.
    kq::services::setInfoIconHooks({{}, [&] { ++calls; }});
    txInfoMan registry;
    registry.GetIcons();
    kq::services::setInfoIconHooks({});
    registry.GetIcons();
    EXPECT_EQ(calls, 1);
}

// The update thread and the UI thread register entries, and fill them in, while the UI lists
// them and reads their texts.
TEST(InfoMan, AddsFromSeveralThreadsLoseNothing) {
    txInfoMan registry;
    constexpr int kThreads = 4;
    constexpr int kEach = 250;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&registry, t] {
            for (int i = 0; i < kEach; ++i)
                registry.create<txInfo>().setName(std::to_string(t) + "." + std::to_string(i));
        });
    }
    std::size_t seen = 0;
    // Reads until all 1000 entries are seen. The list must never shrink, and an entry read while
    // its maker is still writing has either an empty or a complete name.
    while (seen < kThreads * kEach) {
        const auto infos = registry.Infos();
        EXPECT_GE(infos.size(), seen);
        seen = infos.size();
        for (const txInfo* info : infos) {
            const std::string name = info->name();  // empty until its maker sets it
            EXPECT_TRUE(name.empty() || name.find('.') != std::string::npos) << name;
            EXPECT_EQ(info->icon(), "x-svg");
        }
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(registry.count(), static_cast<std::size_t>(kThreads * kEach));
    for (const txInfo* info : registry.Infos()) EXPECT_FALSE(info->name().empty());
}

TEST(InfoMan, ProcessRegistryLivesFromStartToStop) {
    startInfoRegistry();
    txInfoMan& registry = xInfo();
    EXPECT_EQ(&xInfo(), &registry);
    registry.create<txInfo>();
    EXPECT_EQ(xInfo().count(), 1u);
    stopInfoRegistry();
    EXPECT_EQ(xInfo().count(), 0u);  // a use after the stop starts an empty one
    // A second stop on an already stopped registry must not fail.
    stopInfoRegistry();
}

}  // namespace
