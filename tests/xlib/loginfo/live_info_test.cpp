/*
 * Builds the info text from the running machine under an offscreen QGuiApplication and checks its
 * structure rather than exact values. The checks cover CRLF endings, four header lines plus 26
 * fact lines, agreement with gethostname, and screen count and primary width as Qt sees them. They
 * also cover one card per adapter, compared with a second live network read, and status and speed
 * words from their known sets.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>
#include <climits>
#include <string>
#include <vector>

#include "platform/screens/gui_screens.h"
#include "platform/sysinfo/live_system_source.h"
#include "platform/sysinfo/screens.h"
#include "tests/xlib/loginfo/installed_facts.h"
#include "xlib/loginfo/log_info_startup.h"
#include "xlib/loginfo/tloginfo.h"
#include "xlib/loginfo/tnw.h"
#include "zorv/client/tlogtest.h"

namespace {

// allEnded turns false when text remains after the last CRLF, and that remainder is still added as
// the final line; empty text gives no lines and allEnded true.
std::vector<std::string> crlfLines(const std::string& text, bool& allEnded) {
    std::vector<std::string> lines;
    allEnded = true;
    std::size_t from = 0;
    while (from < text.size()) {
        const auto end = text.find("\r\n", from);
        if (end == std::string::npos) {
            allEnded = false;
            lines.push_back(text.substr(from));
            break;
        }
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    return lines;
}

std::string gethostnameText() {
    char name[HOST_NAME_MAX + 1] = {};
    // On failure an empty name is returned; one byte less than the buffer keeps the terminating
    // zero.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

// The running machine: DMI may be missing and speeds unknown; nothing of that may fail.
TEST(LiveInfo, InfoTextOfThisMachine) {
    int argc = 1;
    char arg0[] = "xlib_loginfo_live_test";
    char* argv[] = {arg0, nullptr};
    QGuiApplication app(argc, argv);  // offscreen: one screen to read
    // Installed after the application exists, so the facts read their screens through Qt.
    kq::screens::installGuiScreensSource();

    installLogInfo();
    const std::string text = zorvCFG("LiveInfoText").getInfoStr();
    const auto facts = kq::loginfo::logInfo();
    ASSERT_TRUE(facts);
    EXPECT_TRUE(facts->gotinfo());
    EXPECT_EQ(facts->ParseError(), "");

    bool allEnded = false;
    const auto lines = crlfLines(text, allEnded);
    EXPECT_TRUE(allEnded);
    // Four header lines plus the 26 facts, whatever the machine lacks, since missing facts still
    // get a line.
    ASSERT_EQ(lines.size(), 4u + 26u) << text;
    EXPECT_EQ(lines[0].rfind("!n=", 0), 0u);
    // The cpu header carries the host name unchanged, unlike getcpu's upper-cased form.
    EXPECT_EQ(lines[1], "cpu=" + gethostnameText());
    const std::string hostLine = "DeviceHostName=" + gethostnameText();
    EXPECT_NE(std::find(lines.begin(), lines.end(), hostLine), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "DeviceOS=Linux"), lines.end());
    EXPECT_EQ(lines.back(), "DevPlatform=FMX");
    EXPECT_EQ(tnw::GetHostName().toStdString(), gethostnameText());

    const auto screens = QGuiApplication::screens();
    EXPECT_EQ(facts->DeviceScreenCount(), screens.size());
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    EXPECT_EQ(facts->DeviceWidth(), QGuiApplication::primaryScreen()->geometry().width());

    const auto network = kq::sysinfo::LiveSystemSource().network();
    const auto* cards = facts->GetNetCards();
    ASSERT_EQ(cards->count(), static_cast<qsizetype>(network.adapters.size()));
    for (const tLogNetCard* card : *cards) {
        EXPECT_TRUE(card->Status == "Connected" || card->Status == "Not connected" ||
                    card->Status == "Unknown")
            << card->Status.toStdString();
        // FB's words always end in a size unit: "KB", "MB", "GB" or "bytes", including " bytes"
        // for an unknown speed.
        EXPECT_TRUE(card->Speed.endsWith("B") || card->Speed.endsWith("bytes"));
    }
    removeLogInfo();
    // Removal also clears the facts object itself, and the screens source is reset so later tests
    // do not use Qt's.
    EXPECT_EQ(kq::loginfo::logInfo(), nullptr);
    kq::sysinfo::setScreensSource(nullptr);
}

}  // namespace
