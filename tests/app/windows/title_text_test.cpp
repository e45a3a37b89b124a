// The title bar's text: the device's info and MAC on one line, whatever the device sends, and
// fitted left of the title bar's buttons.
#include "app/windows/title_text.h"

#include <QFont>
#include <QFontMetricsF>
#include <ostream>

#include "tests/app/windows/window_fixture.h"

namespace {

using kq::windows::titleLine;
using kq::windows::TitleText;

// One row of the table: `name` becomes the test's name, `text` is what a device might send as its
// info, and `line` is what `titleLine` must make of it.
struct LineCase {
    const char* name;
    const char16_t* text;
    const char16_t* line;
};

const LineCase kLines[] = {
    {"Plain", u"KQZ fake switch", u"KQZ fake switch"},
    {"RightToLeftOverride", u"KQZ \u202eswitch", u"KQZ switch"},
    {"EveryBidiControl",
     u"a\u061cb\u200ec\u200fd\u202ae\u202bf\u202cg\u202dh\u202ei\u2066j\u2067k\u2068l\u2069m",
     u"abcdefghijklm"},
    {"LineBreaks", u"line 1\r\nline 2\nline 3\rline 4", u"line 1 line 2 line 3 line 4"},
    {"UnicodeBreaks", u"a\u2028b\u2029c\u0085d", u"a b c d"},
    {"TabsAndControls",
     u"a\tb\x01"
     u"c\x7f"
     u"d",
     u"a b c d"},
    {"C1ControlsAtTheirEdges", u"a\u0080b\u009fc", u"a b c"},
    {"SoftHyphenStays", u"a\u00adb\u00a1", u"a\u00adb\u00a1"},
    {"BlanksAtTheEndsAndInRuns", u"  \n a   b \r\n", u"a b"},
    {"RightToLeftLettersStay", u"\u05e9\u05dc\u05d5\u05dd", u"\u05e9\u05dc\u05d5\u05dd"},
    {"Empty", u"", u""},
};

class TitleLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(TitleLines, AreOneLineWithoutBidiControls) {
    EXPECT_EQ(titleLine(QString::fromUtf16(GetParam().text)), QString::fromUtf16(GetParam().line));
}

// Lets googletest print a failing case by its name rather than as the struct's raw bytes.
void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

// The generator names each test after its row, so every `name` in the table must be a valid test
// name and unique.
INSTANTIATE_TEST_SUITE_P(Table, TitleLines, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

// Fonts need the application of the window tests.
class TitleFit : public WindowTest {};

// With nothing set, the title reads "...". `setDevice` joins the info's lines with a blank and
// appends " (MAC)". Given exactly its own width, the full text comes back unchanged.
TEST_F(TitleFit, IsElidedAtTheEndOfTheInfoAndKeepsTheMac) {
    const QFontMetricsF metrics{QFont()};
    TitleText title;
    EXPECT_EQ(title.full(), "...");
    title.setDevice(QString(40, 'x') + "\nsecond line", "02:00:00:00:4b:5a");
    const QString full = title.full();
    EXPECT_EQ(full, QString(40, 'x') + " second line (02:00:00:00:4b:5a)");
    EXPECT_EQ(title.fitted(metrics, metrics.horizontalAdvance(full)), full);

    // At three quarters of the full width, only the info is cut, with an ellipsis at its end, and
    // the MAC part stays whole.
    const qreal room = metrics.horizontalAdvance(full) * 0.75;
    const QString fitted = title.fitted(metrics, room);
    EXPECT_LE(metrics.horizontalAdvance(fitted), room);
    EXPECT_TRUE(fitted.endsWith(QChar(0x2026) + QStringLiteral(" (02:00:00:00:4b:5a)")))
        << fitted.toStdString();
    EXPECT_TRUE(fitted.startsWith("xxxx"));

    // Less room than twice the MAC's: the whole is elided at its end.
    const qreal little = metrics.horizontalAdvance(" (02:00:00:00:4b:5a)") * 1.5;
    // The room is 1.5 times the MAC part's width, below the double that keeping the MAC needs. So
    // the whole text is cut at its end and the MAC is lost.
    const QString short_ = title.fitted(metrics, little);
    EXPECT_LE(metrics.horizontalAdvance(short_), little);
    EXPECT_TRUE(short_.startsWith("xxxx"));
    EXPECT_TRUE(short_.endsWith(QChar(0x2026)));

    // A plain text set by `setText` replaces the device's title and, with ample room, is shown as
    // it is.
    title.setText("Not connected");
    EXPECT_EQ(title.fitted(metrics, 1000), "Not connected");
}

// A device whose info would turn the title around, break it into lines and run it under the
// title bar's buttons.
class OddDeviceTitle : public WindowTest {
protected:
    static QString OddInfo() {
        QString info = QStringLiteral("\u202eKQZ reversed switch");
        for (int line = 2; line <= 6; ++line)
            info += QStringLiteral("\r\nline %1 of a long description of the device").arg(line);
        return info;
    }

    // Its MAC ends in 5c, unlike the fixture's device. That lets the test tell which device
    // answered once the port is pointed here.
    kq::fakes::FakeSwitchDevice odd{{"0101", "02:00:00:00:4b:5c", OddInfo().toStdString()}};
};

TEST_F(OddDeviceTitle, ShowsOneLineLeftOfTheButtons) {
    ASSERT_TRUE(odd.start());
    CFG->setport(odd.port());
    CFG->setEnablePolling(false);
    Start();
    const auto shown = [&] { return window->lbTitle->getxText(); };
    ASSERT_TRUE(PumpUntil([&] { return shown().endsWith("(02:00:00:00:4b:5c)"); }))
        << shown().toStdString();
    // Both widths are too narrow for six long lines of info, so the title is cut at each of them.
    for (const int width : {1230, 700}) {
        SCOPED_TRACE(width);
        window->resize(width, 643);
        const QString title = shown();
        EXPECT_TRUE(title.startsWith("KQZ reversed switch line 2")) << title.toStdString();
        EXPECT_TRUE(title.endsWith(QChar(0x2026) + QStringLiteral(" (02:00:00:00:4b:5c)")))
            << title.toStdString();
        for (const QChar c : title) {
            EXPECT_FALSE(c == '\r' || c == '\n' || c.unicode() == 0x202E) << title.toStdString();
        }
        // The text ends a margin before the leftmost button (reload, as polling is off).
        ASSERT_TRUE(window->bUpdate->isVisibleTo(window.get()));
        // Leaves a 12-pixel margin before whichever of the settings and reload buttons lies
        // further left.
        EXPECT_LE(window->lbTitle->geometry().right() + 12,
                  std::min(window->bCFG->x(), window->bUpdate->x()));
    }
    odd.stop();
}

}  // namespace
