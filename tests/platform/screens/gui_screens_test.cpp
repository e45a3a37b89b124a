/*
 * Checks the screens reader that installGuiScreensSource puts into the system-info layer. Without
 * a QGuiApplication it reports no screens; with one it lists the application's screens, exactly
 * one of them primary; and a thread other than the GUI thread reads none. The installed reader is
 * process-wide state seen by every LiveSystemSource, so each test resets it to null at the end.
 */
#include "platform/screens/gui_screens.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <thread>

#include "platform/sysinfo/live_system_source.h"
#include "platform/sysinfo/screens.h"

namespace kq::screens {
namespace {

TEST(GuiScreens, NoneWithoutAGuiApplication) {
    // Installing before any application exists is allowed and still yields an empty list.
    installGuiScreensSource();
    EXPECT_TRUE(sysinfo::LiveSystemSource().screens().empty());
    sysinfo::setScreensSource(nullptr);
}

TEST(GuiScreens, InstalledReaderAnswersOnTheGuiThreadOnly) {
    int argc = 1;
    char name[] = "platform_screens_test";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);  // offscreen platform: one virtual screen

    EXPECT_TRUE(sysinfo::LiveSystemSource().screens().empty());  // nothing installed yet
    installGuiScreensSource();
    const auto screens = sysinfo::LiveSystemSource().screens();
    ASSERT_EQ(screens.size(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    ASSERT_FALSE(screens.empty());
    int primaries = 0;
    for (const auto& s : screens) primaries += s.primary ? 1 : 0;
    EXPECT_EQ(primaries, 1);
    EXPECT_GT(screens.front().width, 0);
    EXPECT_GT(screens.front().scale, 0);

    // Another thread must not touch the GUI thread's screens: it reads none.
    std::vector<sysinfo::ScreenInfo> fromWorker{sysinfo::ScreenInfo{}};
    std::thread worker([&] { fromWorker = sysinfo::LiveSystemSource().screens(); });
    worker.join();
    EXPECT_TRUE(fromWorker.empty());

    sysinfo::setScreensSource(nullptr);
    EXPECT_TRUE(sysinfo::LiveSystemSource().screens().empty());
}

}  // namespace
}  // namespace kq::screens
