// The normal / hot / down state machine of txRectangle and txButton under pointer events.

#include <memory>
#include <string>
#include <vector>

#include "kit_fixture.h"
#include "xlib/ui/controls/button.h"
#include "xlib/ui/controls/rectangle.h"

namespace {

// Three distinct fill colours, one for each look, so the colour read back tells which look is
// active.
constexpr kq::ui::ArgbValue kNormal = 0xFFFFFFFFu;
constexpr kq::ui::ArgbValue kHot = 0xFF3060C0u;
constexpr kq::ui::ArgbValue kDown = 0xFF40A040u;

// One event of a scripted sequence, together with the state expected right after it.
struct Step {
    char event;  // E enter, L leave, P press, R release, p right press, r right release
    bool hot;
    bool down;
    kq::ui::ArgbValue fill;  // the colour the shape draws
};

// One named scenario: which class to build, whether it stays down after a release, and the steps
// to replay.
struct Case {
    std::string name;
    bool button;  // txButton (reacts to presses) or plain txRectangle
    // When true, a button's press toggles down and its release keeps it, as the StaysDown cases
    // below show.
    bool staysDown;
    std::vector<Step> steps;
};

// Lets gtest print a parameter by its name in failure messages.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class PointerStates : public KitTest, public ::testing::WithParamInterface<Case> {};

TEST_P(PointerStates, FollowEventTable) {
    const Case& c = GetParam();
    // Builds either a txButton or a plain txRectangle behind one pointer, so every case replays
    // through the same code.
    std::unique_ptr<txRectangle> r(c.button ? new txButton : new txRectangle);
    r->resize(60, 24);
    r->setStaysDown(c.staysDown);
    r->Fill()->Normal()->SetColor(kNormal);
    r->Fill()->Hot()->SetColor(kHot);
    r->Fill()->Down()->SetColor(kDown);

    int i = 0;
    for (const Step& s : c.steps) {
        switch (s.event) {
            case 'E':
                Enter(*r);
                break;
            case 'L':
                Leave(*r);
                break;
            case 'P':
                Press(*r);
                break;
            case 'R':
                Release(*r);
                break;
            case 'p':
                Press(*r, Qt::RightButton);
                break;
            case 'r':
                Release(*r, Qt::RightButton);
                break;
        }
        // The trace is created after the event, so it labels the checks that follow with the step
        // index and the event letter.
        SCOPED_TRACE("step " + std::to_string(i++) + " '" + s.event + "'");
        EXPECT_EQ(r->Hot(), s.hot);
        EXPECT_EQ(r->Down(), s.down);
        EXPECT_EQ(r->FMXFill()->Color(), s.fill);
        // Whatever the state, the active fill stays a solid brush; only its colour changes.
        EXPECT_EQ(r->FMXFill()->Kind(), kq::ui::TBrushKind::Solid);
    }
}

// The name generator uses each Case's name as the test name, so names must be unique and valid
// gtest identifiers.
INSTANTIATE_TEST_SUITE_P(
    Kit, PointerStates,
    ::testing::Values(
        Case{"ButtonHoverAndClick",
             true,
             false,
             {{'E', true, false, kHot},
              {'P', true, true, kDown},
              {'R', true, false, kHot},
              {'L', false, false, kNormal}}},
        Case{"ButtonPressWithoutHover",
             true,
             false,
             {{'P', false, true, kDown}, {'R', false, false, kNormal}}},
        // Any button presses; the look does not depend on which.
        Case{"ButtonRightPress",
             true,
             false,
             {{'E', true, false, kHot}, {'p', true, true, kDown}, {'r', true, false, kHot}}},
        // Leaving while pressed drops the down look of a plain button at once.
        Case{"ButtonLeaveWhilePressed",
             true,
             false,
             {{'E', true, false, kHot},
              {'P', true, true, kDown},
              {'L', false, true, kNormal},
              {'R', false, false, kNormal}}},
        Case{"StaysDownTogglesOnPress",
             true,
             true,
             {{'E', true, false, kHot},
              {'P', true, true, kDown},
              {'R', true, true, kDown},
              {'L', false, true, kDown},
              {'E', true, true, kDown},
              {'P', true, false, kHot},
              {'R', true, false, kHot},
              {'L', false, false, kNormal}}},
        Case{"StaysDownWithoutHover",
             true,
             true,
             {{'P', false, true, kDown},
              {'R', false, true, kDown},
              {'P', false, false, kNormal},
              {'R', false, false, kNormal}}},
        // The plain rectangle only tracks the pointer; presses are its subclasses' business.
        Case{"RectangleHoverOnly",
             false,
             false,
             {{'E', true, false, kHot},
              {'P', true, false, kHot},
              {'R', true, false, kHot},
              {'L', false, false, kNormal}}},
        Case{"RectangleStaysDownHoverOnly",
             false,
             true,
             {{'P', false, false, kNormal},
              {'E', true, false, kHot},
              {'P', true, false, kHot},
              {'L', false, false, kNormal}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

class RectangleStates : public KitTest {};

// With stays-down set, hovering in and out leaves the down colour showing and Hot false; only
// clearing down makes the normal fill active again.
TEST_F(RectangleStates, StaysDownHoldsTheDownLookAgainstHover) {
    txRectangle r;
    r.setStaysDown(true);
    r.Fill()->Hot()->SetColor(kHot);
    r.Fill()->Down()->SetColor(kDown);
    r.SetDown(true);
    EXPECT_EQ(r.FMXFill()->Color(), kDown);
    r.SetHot(true);
    r.SetHot(false);
    EXPECT_EQ(r.FMXFill()->Color(), kDown);
    EXPECT_FALSE(r.Hot());
    r.SetDown(false);
    EXPECT_EQ(r.Fill()->Active(), r.Fill()->Normal());
}

// With hot disabled, entering leaves Hot false and the fill at the default white normal colour.
TEST_F(RectangleStates, HotIsIgnoredWhenDisabled) {
    txButton b;
    b.Fill()->Hot()->SetColor(kHot);
    b.SetEnableHot(false);
    Enter(b);
    EXPECT_FALSE(b.Hot());
    EXPECT_EQ(b.FMXFill()->Color(), kNormal);
}

// The active colour is read live, so a hot colour written while the button is hot shows without a
// new pointer event.
TEST_F(RectangleStates, HotColourWrittenWhileHotShowsAtOnce) {
    txButton b;
    Enter(b);
    EXPECT_EQ(b.FMXFill()->Color(), kNormal);  // an unwritten hot look is white
    b.Fill()->Hot()->SetColor(kHot);
    EXPECT_EQ(b.FMXFill()->Color(), kHot);
}

// A down colour written while up does not show until a press makes the down look active.
TEST_F(RectangleStates, DownColourWrittenWhileUpShowsAtNextPress) {
    txButton b;
    b.Fill()->Down()->SetColor(kDown);
    EXPECT_EQ(b.FMXFill()->Color(), kNormal);
    Press(b);
    EXPECT_EQ(b.FMXFill()->Color(), kDown);
}

// A hot stroke with nothing written keeps the normal stroke active (black, 1 thick); once the hot
// stroke gets a kind, colour and thickness, entering uses it.
TEST_F(RectangleStates, UnwrittenHotStrokeKeepsTheNormalStroke) {
    txButton b;
    Enter(b);
    EXPECT_EQ(b.Stroke()->Active(), b.Stroke()->Normal());
    EXPECT_EQ(b.FMXStroke()->Color(), 0xFF000000u);
    EXPECT_EQ(b.FMXStroke()->Thickness(), 1.0f);
    Leave(b);

    b.Stroke()->Hot()->SetKind(kq::ui::TBrushKind::Solid);
    b.Stroke()->Hot()->SetColor(0xFFFF0000u);
    b.Stroke()->Hot()->SetThickness(3);
    Enter(b);
    EXPECT_EQ(b.FMXStroke()->Color(), 0xFFFF0000u);
    EXPECT_EQ(b.FMXStroke()->Thickness(), 3.0f);
    Press(b);  // the stroke keeps its look while down
    EXPECT_EQ(b.FMXStroke()->Color(), 0xFFFF0000u);
    Release(b);
    Leave(b);
    EXPECT_EQ(b.FMXStroke()->Color(), 0xFF000000u);
}

// clicked fires only for a left press and release inside; a right-button pair does not count, nor
// does a left release at x 200, past the 60-wide button, though that release still clears down and
// records its button and x.
TEST_F(RectangleStates, ClickOnlyForLeftReleaseInside) {
    txButton b;
    b.resize(60, 24);
    int clicks = 0;
    QObject::connect(&b, &txRectangle::clicked, [&] { ++clicks; });
    Press(b);
    Release(b);
    EXPECT_EQ(clicks, 1);
    Press(b, Qt::RightButton);
    Release(b, Qt::RightButton);
    EXPECT_EQ(clicks, 1);
    Press(b);
    Mouse(b, QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(200, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b.Down());
    EXPECT_EQ(b.mButton(), Qt::LeftButton);
    EXPECT_FLOAT_EQ(b.mx(), 200.0f);
}

}  // namespace
