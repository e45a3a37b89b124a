// txButton sizing and the placement of caption and icon.

#include <QByteArray>

#include "kit_fixture.h"
#include "xlib/ui/controls/button.h"
#include "xlib/ui/controls/control_helpers.h"
#include "xlib/ui/controls/image.h"
#include "xlib/ui/controls/label.h"

namespace {

const QByteArray kSquareSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'>"
    "<rect x='0' y='0' width='10' height='10' fill='#ff0000'/></svg>";

class ButtonLayout : public KitTest {};

TEST_F(ButtonLayout, ConstructorSizesToTheCaption) {
    txButton b;
    EXPECT_EQ(b.text(), "Button");
    EXPECT_FALSE(b.AutoSize());
    EXPECT_GT(b.lbl->width(), 0);
    EXPECT_GT(b.lbl->height(), 0);
    EXPECT_EQ(b.width(), b.lbl->width() + 24);
    EXPECT_EQ(b.height(), b.lbl->height() + 6);
    // The caption sits centred.
    EXPECT_EQ(b.lbl->x(), 12);
    EXPECT_EQ(b.lbl->y(), 3);
}

TEST_F(ButtonLayout, SizeFollowsTheCaptionOnlyWithAutoSize) {
    txButton b;
    const QSize first = b.size();
    b.SetText("A much longer caption");
    EXPECT_EQ(b.size(), first);
    // The caption is still centred in the unchanged size.
    EXPECT_EQ(b.lbl->x(), (b.width() - b.lbl->width()) / 2);

    b.SetAutoSize(true);
    EXPECT_EQ(b.size(), first);  // the flag alone changes nothing
    b.SetText("A much longer caption!");
    EXPECT_GT(b.width(), first.width());
    EXPECT_EQ(b.width(), b.lbl->width() + 24);
    EXPECT_EQ(b.height(), b.lbl->height() + 6);

    b.SetText("x\r\ny");  // two lines: twice the height of one
    EXPECT_EQ(b.height(), b.lbl->height() + 6);
    EXPECT_GT(b.lbl->height(), first.height() - 6);
}

TEST_F(ButtonLayout, AutoSizeUsesTheCaptionMargins) {
    txButton b;
    kq::ui::SetMargins(*b.lbl, QMargins(1, 2, 3, 4));
    b.DoAutoSize();
    EXPECT_EQ(b.width(), b.lbl->width() + 4);
    EXPECT_EQ(b.height(), b.lbl->height() + 6);
}

TEST_F(ButtonLayout, IconBesideCaptionAndAlone) {
    txButton b;
    b.resize(120, 30);
    b.show();  // resize events reach a hidden widget only when it is shown
    b.SetIconMargin(3);
    b.SetIcon(kSquareSvg);
    ASSERT_NE(b.Image, nullptr);
    EXPECT_TRUE(b.Image->IsValid());
    // With a caption: the icon 2 from the left, centred vertically; the caption centred in
    // the rest.
    EXPECT_EQ(b.Image->x(), 2);
    EXPECT_EQ(b.Image->y() * 2 + b.Image->height(), b.height());
    EXPECT_EQ(b.lbl->x(), (b.width() - b.Image->width() - b.lbl->width()) / 2 + b.Image->width());

    // Without a caption the icon fills the button less its margins.
    b.SetText("");
    EXPECT_EQ(b.Image->geometry(), QRect(3, 3, 114, 24));
    b.resize(60, 40);
    EXPECT_EQ(b.Image->geometry(), QRect(3, 3, 54, 34));
    b.SetIconMargin(0);
    EXPECT_EQ(b.Image->geometry(), QRect(0, 0, 60, 40));

    // The icon does not count for the size.
    b.SetText("Go");
    b.DoAutoSize();
    EXPECT_EQ(b.width(), b.lbl->width() + 24);
}

TEST_F(ButtonLayout, EmptyIconCreatesNoImage) {
    txButton b;
    b.SetIcon(QByteArray());
    EXPECT_EQ(b.Image, nullptr);
}

TEST_F(ButtonLayout, RoundedAndBorderReachTheShape) {
    txButton b;
    EXPECT_EQ(b.XRadius(), 0.0f);
    b.SetRounded(true);
    EXPECT_EQ(b.XRadius(), 9.0f);
    EXPECT_EQ(b.YRadius(), 9.0f);
    EXPECT_EQ(b.Corners(), kq::ui::AllCorners);
    b.SetRounded(false);
    EXPECT_EQ(b.XRadius(), 0.0f);
    EXPECT_EQ(b.Corners(), kq::ui::AllCorners);  // corners untouched

    b.SetBorderSize(4);
    EXPECT_EQ(b.FMXStroke()->Thickness(), 4.0f);
    EXPECT_EQ(b.ShapeRect(), QRectF(2, 2, b.width() - 4, b.height() - 4));
}

TEST_F(ButtonLayout, RadiusAloneOnANewRectangleKeepsSquareCorners) {
    txRectangle r;
    r.xBorder()->SetRadius(15);
    EXPECT_EQ(r.XRadius(), 15.0f);
    EXPECT_FALSE(r.Corners());
}

}  // namespace

namespace {

TEST_F(ButtonLayout, PanelLabelFillsTheRectangle) {
    txRectangle r;
    r.resize(80, 30);
    r.show();
    r.createLabel();
    ASSERT_NE(r.PanelTextlbl, nullptr);
    EXPECT_TRUE(r.PanelTextlbl->GetBold());
    EXPECT_EQ(r.PanelTextlbl->gethAlign(), kq::ui::xtCenter);
    EXPECT_EQ(r.PanelTextlbl->getvAlign(), kq::ui::xtCenter);
    EXPECT_EQ(r.PanelTextlbl->geometry(), QRect(0, 0, 80, 30));
    r.resize(120, 50);
    EXPECT_EQ(r.PanelTextlbl->geometry(), QRect(0, 0, 120, 50));
}

TEST_F(ButtonLayout, PublishedObjectsReadThroughTheMetaObject) {
    txButton b;
    for (const char* name : {"Fill", "HotFill", "DownFIll", "DownStroke"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(b.property(name).value<txBrush*>(), nullptr);
    }
    EXPECT_EQ(b.property("Stroke").value<txStroke*>(), b.Stroke());
    EXPECT_EQ(b.property("xBorder").value<txBorder*>(), b.xBorder());
    EXPECT_EQ(b.property("FMXFill").value<TBrush*>(), b.FMXFill());
    // Writing Hot through the meta-object runs the button's own setter.
    b.Fill()->Hot()->SetColor(0xFF123456u);
    EXPECT_TRUE(b.setProperty("Hot", true));
    EXPECT_EQ(b.FMXFill()->Color(), 0xFF123456u);
}

}  // namespace
