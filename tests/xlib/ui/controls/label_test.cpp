// txlabel text, weight and alignment; txFont colours.

#include "xlib/ui/controls/label.h"

#include "kit_fixture.h"
#include "xlib/ui/controls/alpha_color.h"
#include "xlib/ui/controls/font.h"

namespace {

class Label : public KitTest {};

// AddWord appends as is, while AddWordNL and AddNL start a new line with \r\n. SetWord replaces by
// index, so index 1 is " two", and index 7, past the three words, is ignored.
TEST_F(Label, WordsMakeTheText) {
    txlabel l;
    l.SetxText("one");
    l.AddWord(" two");
    l.AddWordNL("three");
    EXPECT_EQ(l.getxText(), "one two\r\nthree");
    l.SetWord(1, " 2");
    l.SetWord(7, "ignored");
    EXPECT_EQ(l.getxText(), "one 2\r\nthree");
    l.AddNL("four");
    EXPECT_EQ(l.getxText(), "one 2\r\nthree\r\nfour");
    l.clear();
    EXPECT_EQ(l.getxText(), "");
}

// SetxText switches AutoSize on and shrinks the 300-wide label to its text. A second, equal line
// keeps the width and doubles the height, and a larger font grows it further.
TEST_F(Label, AutoSizeFollowsTheText) {
    txlabel l;
    l.resize(300, 100);
    l.SetxText("abc");  // switches auto size on
    EXPECT_TRUE(l.AutoSize());
    const QSize one = l.size();
    EXPECT_LT(one.width(), 300);
    l.AddNL("abc");
    EXPECT_EQ(l.width(), one.width());
    EXPECT_EQ(l.height(), 2 * one.height());

    l.xFont()->SetSize(30);
    EXPECT_GT(l.height(), 2 * one.height());
}

// SetBold(false) clears the label's own flag but leaves fsBold in the font style.
TEST_F(Label, BoldFalseLeavesTheFontStyle) {
    txlabel l;
    l.SetBold(true);
    EXPECT_TRUE(l.GetBold());
    EXPECT_TRUE(l.xFont()->Style().testFlag(kq::ui::TFontStyle::fsBold));
    l.SetBold(false);
    EXPECT_FALSE(l.GetBold());
    EXPECT_TRUE(l.xFont()->Style().testFlag(kq::ui::TFontStyle::fsBold));
}

TEST_F(Label, BoldMakesTheTextWider) {
    txlabel l;
    l.SetxText("Wide bold text");
    const int regular = l.width();
    l.SetBold(true);
    EXPECT_GT(l.width(), regular);
}

// Justify is accepted horizontally but ignored vertically, so Trailing stays.
TEST_F(Label, VerticalJustifyChangesNothing) {
    txlabel l;
    l.sethAlign(kq::ui::xtJustify);
    EXPECT_EQ(l.gethAlign(), kq::ui::xtJustify);
    l.setvAlign(kq::ui::xtTrailing);
    l.setvAlign(kq::ui::xtJustify);
    EXPECT_EQ(l.getvAlign(), kq::ui::xtTrailing);
}

// A colour set on the font alone is not reported, so rendering shows it only after another font
// change such as SetSize. SetFontColor shows its colour at once.
TEST_F(Label, FontColourReachesTheTextOnTheNextFontChange) {
    txlabel l;
    l.SetxText("MMMM");
    l.xFont()->SetColor(0xFFFF0000u);  // reports nothing
    auto hasPixel = [&](QRgb colour) {
        const QImage img = Render(l);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == colour) return true;
        return false;
    };
    EXPECT_FALSE(hasPixel(0xFFFF0000u));
    l.xFont()->SetSize(20);
    EXPECT_TRUE(hasPixel(0xFFFF0000u));
    l.SetFontColor(0xFF0000FFu);
    EXPECT_TRUE(hasPixel(0xFF0000FFu));
}

// AlphaColorToColor drops alpha and swaps red and blue, so 0xFF112233 gives 0x00332211 and
// 0x80FF8000 gives 0x000080FF. setVCLColor leaves color() as it was.
TEST(txFont, ClassicColourSwapsRedAndBlue) {
    EXPECT_EQ(kq::ui::AlphaColorToColor(0xFF112233u), 0x00332211u);
    txFont f;
    EXPECT_EQ(f.color(), 0xFF000000u);
    f.SetColor(0x80FF8000u);
    EXPECT_EQ(f.VCLcolor(), 0x000080FFu);
    f.setVCLColor(0x123456u);
    EXPECT_EQ(f.color(), 0x80FF8000u);
}

}  // namespace
