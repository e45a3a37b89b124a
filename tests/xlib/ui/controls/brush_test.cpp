// Looks of txBrush and txStroke: what enables a look, which writes are reported, which
// activations are refused.

#include "xlib/ui/controls/brush.h"

#include <gtest/gtest.h>

#include <vector>

#include "xlib/ui/controls/border.h"
#include "xlib/ui/controls/stroke.h"

namespace {

// Normal is active at first, and a write to any other look goes unreported until that look is
// activated. SetActive reports even when the look is already active, so two activations give three
// reports.
TEST(txBrush, OnlyWritesToTheActiveLookAreReported) {
    txBrush brush;
    std::vector<txBrushState*> reported;
    brush.onChanged = [&](txBrushState* s) { reported.push_back(s); };

    brush.Hot()->SetColor(0xFF112233u);
    EXPECT_TRUE(reported.empty());
    brush.Normal()->SetColor(0xFF445566u);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], brush.Normal());

    // Activation reports the new look with the colour written earlier.
    brush.SetActive(brush.Hot());
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[1]->color(), 0xFF112233u);
    // Activating the active look again is reported too.
    brush.SetActive(brush.Hot());
    EXPECT_EQ(reported.size(), 3u);
}

// While StaysDown is set, activating Normal leaves Down active; clearing it lets the change
// through.
TEST(txBrush, StaysDownRefusesLeavingTheDownLook) {
    txBrush brush;
    brush.SetStaysDown(true);
    brush.SetActive(brush.Down());
    brush.SetActive(brush.Normal());
    EXPECT_EQ(brush.Active(), brush.Down());
    brush.SetStaysDown(false);
    brush.SetActive(brush.Normal());
    EXPECT_EQ(brush.Active(), brush.Normal());
}

// SetActive refuses a look that is switched off, and a later write of any kind, here SetKind,
// switches it back on.
TEST(txBrush, DisabledLookIsNeverActivated) {
    txBrush brush;
    brush.Hot()->setEnabled(false);
    brush.SetActive(brush.Hot());
    EXPECT_EQ(brush.Active(), brush.Normal());
    brush.Hot()->SetKind(kq::ui::TBrushKind::Solid);  // any write enables
    brush.SetActive(brush.Hot());
    EXPECT_EQ(brush.Active(), brush.Hot());
}

// SetHTMLColor writes only to Normal and switches it on, yet the brush colour stays 0xFFFFFFFF, so
// the text is not turned into the colour value.
TEST(txBrush, HtmlColourIsStoredOnTheNormalLookOnly) {
    txBrush brush;
    brush.Normal()->setEnabled(false);
    brush.SetHTMLColor("#ff0000");
    EXPECT_EQ(brush.Normal()->htmlColor(), "#ff0000");
    EXPECT_TRUE(brush.Normal()->enabled());
    EXPECT_EQ(brush.color(), 0xFFFFFFFFu);
}

// Stroke looks start off with no kind, colour or thickness, so activating Hot is refused silently.
// Writing a thickness switches Hot on, and the activation is then reported once.
TEST(txStroke, LooksStartDisabledAndEmpty) {
    txStroke stroke;
    int reports = 0;
    stroke.onChanged = [&](txStrokeState*) { ++reports; };
    stroke.SetActive(stroke.Hot());
    EXPECT_EQ(stroke.Active(), stroke.Normal());
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(stroke.Hot()->Kind(), kq::ui::TBrushKind::None);
    EXPECT_EQ(stroke.Hot()->color(), 0u);
    EXPECT_EQ(stroke.Hot()->Thickness(), 0.0f);

    stroke.Hot()->SetThickness(2);
    stroke.SetActive(stroke.Hot());
    EXPECT_EQ(stroke.Active(), stroke.Hot());
    EXPECT_EQ(reports, 1);
}

// Unlike the brush, the stroke drops an HTML colour and leaves Normal switched off.
TEST(txStroke, HtmlColourCannotBeWritten) {
    txStroke stroke;
    stroke.SetHTMLColor("#00ff00");
    EXPECT_TRUE(stroke.htmlColor().isEmpty());
    EXPECT_FALSE(stroke.Normal()->enabled());
}

// A border starts with square corners on all sides and reports each setter call even when the
// value is unchanged: three calls, three reports.
TEST(txBorder, EveryWriteIsReported) {
    txBorder border;
    EXPECT_FALSE(border.Corners());
    EXPECT_EQ(border.Sides(), kq::ui::AllSides);
    int reports = 0;
    border.onChanged = [&](txBorder*) { ++reports; };
    border.SetRadius(0);
    border.SetRadius(0);
    border.SetSides(border.Sides());
    EXPECT_EQ(reports, 3);
}

}  // namespace
