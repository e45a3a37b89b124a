/*
 * Tests the JSON layer's global switches and the registration of the settings classes.
 * startJsonLayer makes one tXJGlobalSettings object, reachable through xjGlobals, and switches
 * every logger in JSONLoggerNames off. The object's setters then change the atomic switches, and
 * setlog also turns those loggers back on. With logging on, each JSON operation is traced on the
 * tXJOps logger. Each test makes a LogCapture before it starts the layer and stops the layer
 * before it ends, so xjGlobals is null again afterwards.
 */
#include <gtest/gtest.h>

#include "platform/reflection/class_registry.h"
#include "support/log_capture.h"
#include "tests/xlib/settings/settings_fixtures.h"
#include "xlib/settings/register_settings_classes.h"
#include "xlib/settings/xj.h"
#include "xlib/settings/xj_globals.h"
#include "zorv/client/tlogtest.h"

using kq::settings::JSONLoggerNames;
using kq::settings::registerSettingsClasses;
using kq::settings::startJsonLayer;
using kq::settings::stopJsonLayer;

namespace {

// Answers true only when every listed logger's Enabled equals `on`; an empty name list would
// answer true.
bool allJsonLoggersAre(bool on) {
    for (const char* name : JSONLoggerNames) {
        if (zorvCFG(name).Enabled() != on) return false;
    }
    return true;
}

TEST(JsonGlobalsTest, StartSwitchesTheJsonLoggersOffAndLogSwitchesThemBack) {
    LogCapture capture;
    // The loggers are switched on first, so that the start visibly switching them off can be
    // checked.
    for (const char* name : JSONLoggerNames) zorvCFG(name).setEnabled(true);

    startJsonLayer();
    ASSERT_NE(xjGlobals(), nullptr);
    EXPECT_FALSE(xJsonLog.load());
    EXPECT_TRUE(xJsonExComps.load());
    EXPECT_TRUE(allJsonLoggersAre(false));
    // Starting the layer leaves exactly one FYI record for the setlog switch.
    EXPECT_EQ(capture.find("tXJGlobalSettings", TxLogLevel::FYI, "GlobalSEttings.setlog").size(),
              1u);

    tXJGlobalSettings* settings = xjGlobals();
    startJsonLayer();  // a second start keeps the first settings object
    EXPECT_EQ(xjGlobals(), settings);

    capture.clear();
    // The capture was cleared just before, so the single record found below belongs to this setlog
    // call alone.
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

    // Puts every switch back to its starting value, so later tests in this process begin from the
    // same state; with log off the loggers are off again.
    settings->setlog(false);
    settings->setlogonlyExcluded(false);
    settings->setlogEvents(false);
    settings->setExComps(true);
    EXPECT_TRUE(allJsonLoggersAre(false));
    // Stopping the layer drops the settings object, so xjGlobals answers null again.
    stopJsonLayer();
    EXPECT_EQ(xjGlobals(), nullptr);
}

TEST(JsonGlobalsTest, TracingLogsEachOperationOnTheOperationsLogger) {
    LogCapture capture;
    startJsonLayer();
    tSwitchCFG cfg;
    // With log still off, a write produces no tXJOps record at all.
    xj(&cfg, true);
    EXPECT_TRUE(capture.find("tXJOps", TxLogLevel::FYI, "").empty());

    xjGlobals()->setlog(true);
    capture.clear();
    const std::string json = xj(&cfg, true);
    EXPECT_TRUE(xjtoObject(json, &cfg, true));
    std::vector<std::string> texts;
    for (const kq::log::LogRecord& r : capture.records()) {
        // Each text is cut at its first " (" so only the fixed head is compared; when there is no
        // " (", find gives npos and substr keeps the whole text.
        if (r.logClass == "tXJOps") texts.push_back(r.text.substr(0, r.text.find(" (")));
    }
    // The write runs first and then the read, and each is framed by its own START and END records.
    const std::vector<std::string> expected = {
        "START OPERATION json", "mode = xjEx",
        "Props = []",           "XJWRITERlog",
        "END OPERATION json",   "START OPERATION LoadFromJson",
        "mode = xjEx",          "Props = []",
        "xjREADERlog",          "END OPERATION LoadFromJson"};
    EXPECT_EQ(texts, expected);
    xjGlobals()->setlog(false);
    stopJsonLayer();
}

TEST(SettingsClassesTest, RegisteredAtStartUpNotByConstruction) {
    tVersionInfo constructed;
    // Constructing an object does not put its class into the global registry.
    EXPECT_FALSE(kq::refl::classRegistry().contains("tVersionInfo"));

    kq::refl::ClassRegistry registry;
    // A fresh local registry, so the result does not depend on what other tests added to the
    // global one.
    registerSettingsClasses(registry);
    for (const char* name :
         {"TAO", "tXJItem", "tXJOps", "tXJGlobalSettings", "txjSaver", "txjFileSaver"}) {
        EXPECT_TRUE(registry.create(name)) << name;
    }
    registerSettingsClasses(registry);  // a second run changes nothing
    // The lower-case name still yields an object through the typed create.
    EXPECT_TRUE(registry.create<TAO>("tao"));
}

}  // namespace
