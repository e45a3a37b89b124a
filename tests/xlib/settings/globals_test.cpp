#include <gtest/gtest.h>

#include "tests/xlib/settings/log_capture.h"
#include "xlib/settings/xj_globals.h"
#include "zorv/client/tlogtest.h"

namespace {

bool allJsonLoggersAre(bool on) {
    for (const char* name : JSONLoggerNames) {
        if (zorvCFG(name).Enabled() != on) return false;
    }
    return true;
}

TEST(JsonGlobalsTest, StartSwitchesTheJsonLoggersOffAndLogSwitchesThemBack) {
    LogCapture capture;
    for (const char* name : JSONLoggerNames) zorvCFG(name).setEnabled(true);

    startJsonLayer();
    ASSERT_NE(xjGlobals(), nullptr);
    EXPECT_FALSE(xJsonLog.load());
    EXPECT_TRUE(xJsonExComps.load());
    EXPECT_TRUE(allJsonLoggersAre(false));
    EXPECT_EQ(capture.find("tXJGlobalSettings", TxLogLevel::FYI, "GlobalSEttings.setlog").size(),
              1u);

    tXJGlobalSettings* settings = xjGlobals();
    startJsonLayer();  // a second start keeps the first settings object
    EXPECT_EQ(xjGlobals(), settings);

    capture.clear();
    settings->setlog(true);
    EXPECT_TRUE(xJsonLog.load());
    EXPECT_TRUE(allJsonLoggersAre(true));
    const auto lines = capture.find("tXJGlobalSettings", TxLogLevel::FYI, "GlobalSEttings");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "GlobalSEttings.setlog = True");

    settings->setlogonlyExcluded(true);
    settings->setlogEvents(true);
    settings->setExComps(false);
    EXPECT_TRUE(xJsonLogOnlyExcluded.load());
    EXPECT_TRUE(xJsonLogEvents.load());
    EXPECT_FALSE(xJsonExComps.load());

    // A new settings object takes the switches as they are.
    tXJGlobalSettings copy;
    EXPECT_TRUE(copy.log());
    EXPECT_TRUE(copy.logonlyExcluded());
    EXPECT_FALSE(copy.ExComps());

    settings->setlog(false);
    settings->setlogonlyExcluded(false);
    settings->setlogEvents(false);
    settings->setExComps(true);
    EXPECT_TRUE(allJsonLoggersAre(false));
    stopJsonLayer();
    EXPECT_EQ(xjGlobals(), nullptr);
}

}  // namespace
