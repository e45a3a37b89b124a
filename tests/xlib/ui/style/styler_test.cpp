// The styler: the style files of the folder "Styles", colour lookups with and without a current
// style, the readers of each key form, and the button taking its colours from a current style.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "fakes/temp_folder.h"
#include "support/log_capture.h"
#include "tests/xlib/ui/controls/kit_fixture.h"
#include "tests/xlib/ui/style/scratch_styles.h"
#include "xlib/ui/controls/button.h"
#include "xlib/ui/style/txstyler.h"

using kq::ui::ArgbValue;

namespace {

// Every role of the format, each with its own colour.
constexpr const char* kDark = R"({
  "name": "Dark",
  "fills": {
    "background": {"color": "#FF101010", "color2": "#FF101011"},
    "alternateBackground": {"color": "#FF202020", "color2": "#FF202021"},
    "defaultButton": "#FF303030",
    "edit": "#FF404040",
    "header": {"color": "#FF505050", "color2": "#FF505051"},
    "selection": {"color": "#FF606060", "color2": "#FF606061"},
    "alternativeSelection": "#FF707070",
    "focus": "#FF808080",
    "line": "#FF909090"
  },
  "strokes": {"header": "#FFA0A0A0", "defaultButton": "#FFB0B0B0"},
  "fonts": {
    "text": {"family": "Segoe UI", "size": 12, "color": "#FFC0C0C0"},
    "editText": {"color": "#FFD0D0D0"}
  },
  "button": {
    "fill": {"normal": "#FF112233", "hot": "#FF223344", "pressed": "#FF334455"},
    "text": {"normal": "#FFE0E0E0", "hot": "#FFE1E1E1", "pressed": "#FFE2E2E2",
             "focused": "#FFE3E3E3"}
  }
})";

// Records of one logger at one level whose text begins with `prefix`.
std::size_t count(const LogCapture& capture, const std::string& logClass, TxLogLevel level,
                  const std::string& prefix) {
    std::size_t n = 0;
    for (const kq::log::LogRecord& r : capture.records()) {
        n += r.logClass == logClass && r.level == static_cast<int>(level) &&
             r.text.rfind(prefix, 0) == 0;
    }
    return n;
}

class Styler : public KitTest {
protected:
    void style(const std::string& file, const std::string& text) {
        folder_.write("Styles/" + file, text);
    }
    // Lists the folder and makes the named style current.
    tStyleInfo& activate(const std::string& file, const std::string& text) {
        style(file, text);
        xStyles().LoadStyles();
        tStyleInfo* info = nullptr;
        for (const auto& entry : xStyles().styles) {
            if (std::filesystem::path(entry->Filename).filename() == file) info = entry.get();
        }
        EXPECT_NE(info, nullptr);
        EXPECT_TRUE(info->SetActive());
        return *info;
    }

    kq::fakes::TempFolder folder_{"kq-styles"};
    ScratchStyles styles_{folder_};
};

TEST_F(Styler, TheFolderIsListedByTheNamingRules) {
    for (const char* file : {"Windows10_Dark_win.style", "Blue_touch.style", "Dark_Windows.style",
                             "Plain.STYLE", "Twin_A.style", "Twin A.style", "notes.txt"}) {
        style(file, "{}");
    }
    folder_.write("Styles/sub/Inner.style", "{}");
    xStyles().LoadStyles();
    EXPECT_TRUE(xStyles().Loaded);
    std::vector<std::string> names;
    for (const auto& info : xStyles().styles) names.push_back(info->Name);
    // In file name order; both twins are listed, the touch style and the subfolder are not.
    EXPECT_EQ(names, (std::vector<std::string>{"Darkdows", "Plain", "Twin A", "Twin A",
                                               "Windows10 Dark"}));
    std::vector<std::string> listed;
    for (const auto& [name, info] : xStyles().StylesList) listed.push_back(name.toStdString());
    EXPECT_EQ(listed, (std::vector<std::string>{"Darkdows", "Plain", "Twin A", "Windows10 Dark"}));
    EXPECT_EQ(xStyles().ByName("twin a")->Filename, xStyles().Dir + "/Twin A.style");
    EXPECT_EQ(xStyles().CurrentStyle, nullptr);
}

TEST_F(Styler, WithoutAStyleFileGetColorAnswersFalseAndSaysWhy) {
    LogCapture capture;
    ArgbValue colour = 0x12345678u;
    EXPECT_FALSE(xStyler().GetColor(txColor::xcBorder, colour));
    EXPECT_EQ(colour, 0x12345678u);
    EXPECT_TRUE(capture.has("txStyler", "SI NOT ASSIGNED", static_cast<int>(TxLogLevel::Error)));
    EXPECT_EQ(xStyler().GetColor(TXStyleColor::scBorder), 0u);
    EXPECT_EQ(xStyler().GetColor(TxStyleFont::sfTextLabelNormal), 0u);
}

TEST_F(Styler, AfterSetActiveGetColorAnswersTheFilesColours) {
    tStyleInfo& dark = activate("Dark.style", kDark);
    EXPECT_EQ(xStyles().CurrentStyle, &dark);
    const std::vector<std::pair<txColor, ArgbValue>> cases = {
        {txColor::xcBorder, 0xFF909090u},
        {txColor::xcLine, 0xFFA0A0A0u},
        {txColor::xcButtonNormal, 0xFF112233u},
        {txColor::xcButtonDown, 0xFF334455u},
        {txColor::xcButtonHot, 0xFF223344u},
        {txColor::xcButtonFocused, 0xFF223344u},
        {txColor::xctButtonNormal, 0xFFE0E0E0u},
        {txColor::xctButtonDown, 0xFFE2E2E2u},
        {txColor::xctButtonHot, 0xFFE1E1E1u},
        {txColor::xctButtonFocused, 0xFFE3E3E3u},
        {txColor::xcButtonStroke, 0xFFB0B0B0u},
        {txColor::XcSelected, 0xFF606060u},
        {txColor::xcSelectedTo, 0xFF606061u},
        {txColor::xcHL, 0xFF707070u},
        {txColor::xctSelected, 0xFFD0D0D0u},
        {txColor::xctHL, 0xFFD0D0D0u},
        {txColor::xcBG, 0xFF101010u},
        {txColor::xcBGTo, 0xFF101011u},
        {txColor::xcAltBG, 0xFF202020u},
        {txColor::xcAltBGTo, 0xFF202021u},
        {txColor::xcPanel, 0xFF505050u},
        {txColor::xctText, 0xFFC0C0C0u},
        {txColor::xcHeader, 0xFF505050u},
        {txColor::xcHeaderTo, 0xFF505051u},
    };
    for (const auto& [key, expected] : cases) {
        SCOPED_TRACE(kq::ui::keyName(key));
        ArgbValue colour = 0;
        EXPECT_TRUE(xStyler().GetColor(key, colour));
        EXPECT_EQ(colour, expected);
        EXPECT_EQ(dark.Info(key)->Status, txStyleStatus::Found);
    }
}

TEST_F(Styler, ALookupThatFindsNothingSaysWhichKey) {
    activate("Sparse.style", R"({"fills": {"line": "#00000000"}})");
    LogCapture capture;
    for (const txColor key : {txColor::xcBorder /* transparent black */, txColor::xcBG}) {
        ArgbValue colour = 0x11111111u;
        EXPECT_FALSE(xStyler().GetColor(key, colour)) << kq::ui::keyName(key);
        EXPECT_EQ(xStyles().styles.front()->Info(key)->Status, txStyleStatus::NotFound);
    }
    EXPECT_TRUE(capture.has("txStyler", "Cannot get color = xcBorder",
                            static_cast<int>(TxLogLevel::Error)));
    EXPECT_TRUE(
        capture.has("txStyler", "Cannot get color = xcBG", static_cast<int>(TxLogLevel::Error)));
    // No button caption colours in the file: the caption keys find nothing either.
    ArgbValue caption = 0x22222222u;
    EXPECT_FALSE(xStyler().GetColor(txColor::xctButtonNormal, caption));
    EXPECT_EQ(caption, 0x22222222u);
}

TEST_F(Styler, WithStyleServicesOffOnlyTheButtonKeysAnswer) {
    activate("Dark.style", kDark);
    txStyler off;
    ASSERT_FALSE(off.StyleServicesEnabled);
    for (int k = 0; k <= static_cast<int>(txColor::xcHeaderTo); ++k) {
        const auto key = static_cast<txColor>(k);
        const bool button = key >= txColor::xcButtonNormal && key <= txColor::xctButtonFocused;
        ArgbValue colour = 0;
        EXPECT_EQ(off.GetColor(key, colour), button) << kq::ui::keyName(key);
    }
}

TEST_F(Styler, TheControlAndTextKeyForms) {
    tStyleInfo& dark = activate("Dark.style", kDark);
    const std::vector<std::pair<TXStyleColor, ArgbValue>> controls = {
        {TXStyleColor::scBorder, 0xFF909090u},        {TXStyleColor::scButtonHot, 0xFF808080u},
        {TXStyleColor::scButtonPressed, 0xFF606060u}, {TXStyleColor::scEdit, 0xFF404040u},
        {TXStyleColor::scPanel, 0xFF101010u},         {TXStyleColor::scWindow, 0xFF202020u},
        {TXStyleColor::scTreeView, 0xFF303030u},      {TXStyleColor::scButtonDisabled, 0u},
    };
    for (const auto& [key, expected] : controls) {
        EXPECT_EQ(xStyler().GetColor(key), expected) << kq::ui::keyName(key);
    }
    xStyler().Color2 = true;
    EXPECT_EQ(xStyler().GetColor(TXStyleColor::scPanel), 0xFF101011u);
    EXPECT_TRUE(dark.Info(TXStyleColor::scPanel)->Color2);
    xStyler().Color2 = false;

    const std::vector<std::pair<TxStyleFont, ArgbValue>> texts = {
        {TxStyleFont::sfButtonTextHot, 0xFFE1E1E1u},
        {TxStyleFont::sfCaptionTextInactive, 0xFFC0C0C0u},
        {TxStyleFont::sfToolItemTextSelected, 0xFFC0C0C0u},
        {TxStyleFont::sfButtonTextDisabled, 0u},
        {TxStyleFont::sfTreeItemTextNormal, 0u},
    };
    for (const auto& [key, expected] : texts) {
        EXPECT_EQ(xStyler().GetColor(key), expected) << kq::ui::keyName(key);
    }
    EXPECT_EQ(dark.Info(TxStyleFont::sfCaptionTextInactive)->Source, " xGetStyleTextColor");
    EXPECT_EQ(dark.Info(TxStyleFont::sfButtonTextHot)->Source, "ButtonStyleTextObject");
    EXPECT_EQ(dark.Info(TxStyleFont::sfButtonTextHot)->Status, txStyleStatus::Checked);
}

TEST_F(Styler, TheCurrentStyleOutlivesAListingOnlyWhileItsFileDoes) {
    tStyleInfo& before = activate("Dark.style", kDark);
    const std::string file = before.Filename;
    style("Light.style", "{}");
    xStyles().LoadStyles();
    ASSERT_NE(xStyles().CurrentStyle, nullptr);
    EXPECT_EQ(xStyles().CurrentStyle->Filename, file);
    std::filesystem::remove(file);
    xStyles().LoadStyles();
    EXPECT_EQ(xStyles().CurrentStyle, nullptr);
}

TEST_F(Styler, AStyleFileThatIsNotOneIsRefusedWithItsReason) {
    struct Case {
        std::string text, reason;
    };
    const std::vector<Case> cases = {
        {"not json", "not JSON"},
        {"[]", "the style is not an object"},
        {R"({"colours": {}})", "the style.colours is not a known member"},
        {R"({"fills": {"backgroud": "#FF000000"}})", "fills.backgroud is not a known member"},
        {R"({"fills": {"line": "red"}})", "fills.line is not a colour (#AARRGGBB or #RRGGBB)"},
        {R"({"fills": {"line": {"color2": "#FF000000"}}})", "fills.line has no color"},
        {R"({"fonts": {"text": {"size": 0}}})",
         "fonts.text.size is not a size from 0 to 500 points"},
        {R"({"button": {"text": {"hot": "#FF000000"}}})", "button.text has no normal colour"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(kq::ui::StyleBook::fromText(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    style("Big.style", "{\"name\": \"" + std::string(300 * 1024, 'x') + "\"}");
    style("Broken.style", "{\"fills\": ");
    xStyles().LoadStyles();
    LogCapture capture;
    for (const auto& info : xStyles().styles) {
        EXPECT_FALSE(info->Load()) << info->Filename;
        EXPECT_FALSE(info->SetActive()) << info->Filename;
        EXPECT_NE(info->Error, "");
    }
    EXPECT_EQ(xStyles().CurrentStyle, nullptr);
    EXPECT_EQ(kq::ui::activeStyle()->name, "platform");
    EXPECT_EQ(count(capture, "tStyleInfo", TxLogLevel::Error, "SetActive"), 2u);
}

TEST_F(Styler, AButtonTakesItsColoursFromTheCurrentStyle) {
    {
        txButton plain;
        EXPECT_EQ(plain.Fill()->color(), 0xFFFFFFFFu);
        EXPECT_EQ(plain.Stroke()->color(), 0xFF000000u);
        EXPECT_EQ(plain.lbl->FontColor(), 0xFF000000u);
    }
    activate("Dark.style", kDark);
    txButton styled;
    EXPECT_EQ(styled.Fill()->color(), 0xFF112233u);
    EXPECT_EQ(styled.HotFill()->color(), 0xFF223344u);
    EXPECT_EQ(styled.DownFIll()->color(), 0xFF334455u);
    EXPECT_EQ(styled.Stroke()->color(), 0xFFB0B0B0u);
    EXPECT_EQ(styled.lbl->FontColor(), 0xFFE0E0E0u);
}

// The button colours live on the entry that was made active, which need not be listed first,
// and stay with it when the folder is listed again.
TEST_F(Styler, AButtonTakesTheColoursOfAnActiveStyleListedAfterOthers) {
    style("Aqua.style", R"({"button": {"fill": {"normal": "#FF0000AA"}}})");
    activate("Dark.style", kDark);
    ASSERT_EQ(xStyles().styles.size(), 2u);
    ASSERT_NE(xStyles().styles.front().get(), xStyles().CurrentStyle);
    const auto expectDarkButton = [] {
        ArgbValue fill = 0;
        EXPECT_TRUE(xStyler().GetColor(txColor::xcButtonNormal, fill));
        EXPECT_EQ(fill, 0xFF112233u);
        txButton styled;
        EXPECT_EQ(styled.Fill()->color(), 0xFF112233u);
        EXPECT_EQ(styled.HotFill()->color(), 0xFF223344u);
        EXPECT_EQ(styled.DownFIll()->color(), 0xFF334455u);
        EXPECT_EQ(styled.lbl->FontColor(), 0xFFE0E0E0u);
    };
    {
        SCOPED_TRACE("activated");
        expectDarkButton();
        EXPECT_EQ(xStyles().CurrentStyle->Info(txColor::xcButtonNormal)->Status,
                  txStyleStatus::Found);
    }
    xStyles().LoadStyles();
    ASSERT_NE(xStyles().CurrentStyle, nullptr);
    ASSERT_EQ(std::filesystem::path(xStyles().CurrentStyle->Filename).filename(), "Dark.style");
    {
        SCOPED_TRACE("listed again");
        expectDarkButton();
    }
}

TEST_F(Styler, TheFontSetAndTheGlobals) {
    LogCapture capture;
    txAppStyle set;
    EXPECT_EQ(set.Fonts().size(), 4u);  // h4 is not among them
    EXPECT_EQ(set.h1()->Size(), 18);
    EXPECT_EQ(set.h2()->Size(), 16);
    EXPECT_EQ(set.h3()->Size(), 14);
    EXPECT_EQ(set.h4()->Size(), 12);
    EXPECT_EQ(set.b1()->Size(), 12);
    EXPECT_TRUE(set.h4()->Style().testFlag(kq::ui::TFontStyle::fsBold));
    EXPECT_EQ(set.I1, QPoint(128, 128));
    EXPECT_EQ(set.i2, QPoint(64, 64));
    EXPECT_EQ(set.i3, QPoint(32, 23));
    EXPECT_EQ(set.i4, QPoint(16, 16));
    EXPECT_EQ(set.header, nullptr);
    EXPECT_EQ(set.Family(), "Microsoft YaHei UI");
    // Not installed here: a family this machine has stands in for it.
    EXPECT_TRUE(QFontDatabase::hasFamily(set.h1()->Family())) << set.h1()->Family().toStdString();
    EXPECT_EQ(set.b1()->Family(), set.h1()->Family());
    EXPECT_EQ(count(capture, "txFont", TxLogLevel::FYI, "txfont.create"), 5u);
    EXPECT_EQ(count(capture, "txAppStyle", TxLogLevel::FYI, "h1"), 1u);

    set.allFonts("", -1);
    EXPECT_EQ(set.h1()->Size(), 18);
    set.allFonts("DejaVu Sans", 20);
    for (const auto& font : set.Fonts()) {
        EXPECT_EQ(font->Family(), "DejaVu Sans");
        EXPECT_EQ(font->Size(), 20);
    }
    EXPECT_EQ(set.h4()->Size(), 12);

    EXPECT_TRUE(xStyler().StyleServicesEnabled);
    EXPECT_EQ(xStyler().ActiveStyleName(), "");
    EXPECT_EQ(xStyler().xAppStyle(), xStyler().xAppStyle());
    EXPECT_NE(xStyler().xAppStyle(), &AppStyle());
    EXPECT_EQ(txStyler::TC(0x00332211u), 0xFF112233u);
}

}  // namespace
