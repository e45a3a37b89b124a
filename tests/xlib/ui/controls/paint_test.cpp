// What the kit draws: colours of each look read back from rendered images.

#include <QByteArray>

#include "kit_fixture.h"
#include "xlib/ui/controls/button.h"
#include "xlib/ui/controls/image.h"
#include "xlib/ui/controls/rectangle.h"

namespace {

constexpr QRgb kTransparent = 0x00000000u;

const QByteArray kRedSquareSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'>"
    "<rect x='0' y='0' width='10' height='10' fill='#ff0000'/></svg>";

class Painting : public KitTest {};

// A fresh rectangle with only its border radius written keeps the default look everywhere: the
// default fill at the centre, the stroke at the left edge and a square, fully stroked corner.
TEST_F(Painting, NewRectangleDrawsTheShapeDefaults) {
    txRectangle r;
    r.resize(40, 20);
    r.xBorder()->SetRadius(4);  // a border write changes only the shape's outline
    const QImage img = Render(r);
    EXPECT_EQ(Pixel(img, 20, 10), 0xFFE0E0E0u);
    EXPECT_EQ(Pixel(img, 0, 10), 0xFF000000u);
    EXPECT_EQ(Pixel(img, 0, 0), 0xFF000000u);  // the border has no corners yet
}

// Walks one button through normal, hot, down and back, sampling the centre (30,12) for the fill
// and columns 0 and 59 of the 60-wide widget for the stroke.
TEST_F(Painting, ButtonLooks) {
    txButton b;
    b.resize(60, 24);
    b.SetText("");  // keep the caption out of the sampled pixels
    b.Fill()->Hot()->SetColor(0xFF87CEEBu);
    b.Fill()->Down()->SetColor(0xFF90EE90u);

    QImage img = Render(b);
    EXPECT_EQ(Pixel(img, 30, 12), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(img, 0, 12), 0xFF000000u);
    EXPECT_EQ(Pixel(img, 59, 12), 0xFF000000u);

    // Entering changes only the fill to the hot colour; the stroke at the edge stays black.
    Enter(b);
    img = Render(b);
    EXPECT_EQ(Pixel(img, 30, 12), 0xFF87CEEBu);
    EXPECT_EQ(Pixel(img, 0, 12), 0xFF000000u);

    // Down wins over hot while pressed; after release and leave the fill is back to the normal
    // white.
    Press(b);
    EXPECT_EQ(Pixel(Render(b), 30, 12), 0xFF90EE90u);
    Release(b);
    Leave(b);
    EXPECT_EQ(Pixel(Render(b), 30, 12), 0xFFFFFFFFu);
}

// A flat button paints no fill, so the centre reads transparent, but its stroke is still drawn at
// the edge.
TEST_F(Painting, FlatButtonHasNoFill) {
    txButton b;
    b.resize(60, 24);
    b.SetText("");
    b.SetFlat(true);
    const QImage img = Render(b);
    EXPECT_EQ(Pixel(img, 30, 12), kTransparent);
    EXPECT_EQ(Pixel(img, 0, 12), 0xFF000000u);
}

// Rounding leaves the corner pixel (0,0) outside the outline, while the straight top edge at x 30
// still carries the stroke.
TEST_F(Painting, RoundedCornersLeaveTheCornerPixelEmpty) {
    txButton b;
    b.resize(60, 24);
    b.SetText("");
    EXPECT_EQ(Pixel(Render(b), 0, 0), 0xFF000000u);
    b.SetRounded(true);
    EXPECT_EQ(Pixel(Render(b), 0, 0), kTransparent);
    EXPECT_EQ(Pixel(Render(b), 30, 0), 0xFF000000u);
}

// Setting the gradient kind still paints the one colour written, so the centre reads back exactly
// that colour.
TEST_F(Painting, GradientKindPaintsSolid) {
    txRectangle r;
    r.resize(40, 20);
    r.Fill()->Normal()->SetColor(0xFF102030u);
    r.Fill()->Normal()->SetKind(kq::ui::TBrushKind::Gradient);
    EXPECT_EQ(Pixel(Render(r), 20, 10), 0xFF102030u);
}

// The shape is only 6 high but its stroke is 10 thick, so the centre row 3 shows the stroke colour
// and no fill.
TEST_F(Painting, StrokeThickerThanTheShapeSuppressesTheFill) {
    txRectangle r;
    r.resize(40, 6);
    r.Fill()->Normal()->SetColor(0xFFFFFFFFu);
    r.Stroke()->Normal()->SetKind(kq::ui::TBrushKind::Solid);
    r.Stroke()->Normal()->SetColor(0xFF0000FFu);
    r.Stroke()->Normal()->SetThickness(10);
    const QImage img = Render(r);
    EXPECT_EQ(Pixel(img, 20, 3), 0xFF0000FFu);
}

// With only the top side in the border, row 0 gets the stroke while the left edge and the bottom
// row 19 show the fill.
TEST_F(Painting, PartialSidesStrokeOnlyThoseSides) {
    txRectangle r;
    r.resize(40, 20);
    r.Fill()->Normal()->SetColor(0xFFFFFFFFu);
    r.xBorder()->SetSides(kq::ui::TSides(kq::ui::TSide::Top));
    const QImage img = Render(r);
    EXPECT_EQ(Pixel(img, 20, 0), 0xFF000000u);
    EXPECT_EQ(Pixel(img, 0, 10), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(img, 20, 19), 0xFFFFFFFFu);
}

// Without an override colour the icon keeps the colour it was drawn with; once the three colours
// are set, each state picks its own, and a release goes back to hot, not normal, because the
// pointer is still inside.
TEST_F(Painting, IconTakesTheColourOfEachLook) {
    txButton b;
    b.resize(40, 40);
    b.SetText("");
    b.SetIcon(kRedSquareSvg);
    EXPECT_EQ(Pixel(Render(b), 20, 20), 0xFFFF0000u);  // no override colour: as drawn

    b.SetIconColor(0xFF00FF00u);
    b.SetIconHotColor(0xFF0000FFu);
    b.SetIconDownColor(0xFF808080u);
    EXPECT_EQ(Pixel(Render(b), 20, 20), 0xFF00FF00u);
    Enter(b);
    EXPECT_EQ(Pixel(Render(b), 20, 20), 0xFF0000FFu);
    Press(b);
    EXPECT_EQ(Pixel(Render(b), 20, 20), 0xFF808080u);
    Release(b);
    EXPECT_EQ(Pixel(Render(b), 20, 20), 0xFF0000FFu);
    Leave(b);
    EXPECT_EQ(Pixel(Render(b), 20, 20), 0xFF00FF00u);
}

// An override colour set before the icon still applies once the icon arrives, so the order of the
// two calls does not matter.
TEST_F(Painting, IconColourChosenBeforeTheIconApplies) {
    txButton b;
    b.resize(40, 40);
    b.SetText("");
    b.SetIconColor(0xFF00FF00u);
    b.SetIcon(kRedSquareSvg);
    EXPECT_EQ(Pixel(Render(b), 20, 20), 0xFF00FF00u);
}

TEST_F(Painting, UnreadableSvgDrawsNothing) {
    tximage image;
    image.resize(20, 20);
    image.setIcon("not an svg");
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(Pixel(Render(image), 10, 10), kTransparent);
}

// Searches the label's rectangle for any pixel in the caption colour; the outer loop stops at the
// first hit.
TEST_F(Painting, CaptionIsDrawnInTheCaptionColour) {
    txButton b;
    b.SetText("MMMM");
    b.resize(b.width(), b.height());
    const QImage img = Render(b);
    bool sawCaption = false;
    for (int x = b.lbl->x(); x < b.lbl->x() + b.lbl->width() && !sawCaption; ++x) {
        for (int y = b.lbl->y(); y < b.lbl->y() + b.lbl->height(); ++y) {
            if (Pixel(img, x, y) == 0xFF000000u) sawCaption = true;
        }
    }
    EXPECT_TRUE(sawCaption);
}

}  // namespace
