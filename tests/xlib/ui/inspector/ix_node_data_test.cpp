// Side data of the inspector's nodes and columns.

#include "xlib/ui/inspector/ix_node_data.h"

#include <QHeaderView>
#include <stdexcept>

#include "ix_fixture.h"
#include "ix_fixtures.h"

using kq::ui::txNode;

namespace {

class NodeData : public IxTest {};

TEST_F(NodeData, ANewNodeStartsFromTheDefaults) {
    auto ix = makeIx();
    auto* node = new txNode;
    ix->addTopLevelItem(node);
    // data() makes the side data on its first call and returns the same object after that; the
    // data links back to its node and, through tv(), to its inspector.
    txNodeData& d = NodeMan().data(*node);
    EXPECT_EQ(&d, &NodeMan().data(*node));
    EXPECT_EQ(d.node, node);
    EXPECT_EQ(d.tv(), ix.get());
    EXPECT_FLOAT_EQ(d.DrawnHeight, -1.0f);
    EXPECT_FALSE(d.GetChanged());
    EXPECT_FALSE(d.isListObject);
    EXPECT_FALSE(d.isListItem);
    EXPECT_FALSE(d.readOnly);
    EXPECT_EQ(d.objectIndex, 0);
    EXPECT_FALSE(d.DoneCW);
}

TEST_F(NodeData, ColumnsStartAtTheMinimumWidth) {
    auto ix = makeIx();
    // Column data starts with CW and MinCW at 100 and a margin of 50; setCW moves the old CW into
    // LastCW.
    txColData& c = NodeMan().data(*ix->CR());
    EXPECT_EQ(c.col, ix->CR());
    EXPECT_EQ(c.CW, 100);
    EXPECT_EQ(c.MinCW, 100);
    EXPECT_EQ(c.cwMargin, 50);
    EXPECT_EQ(c.LastCW, 0);
    EXPECT_TRUE(c.AllowShow);
    c.setCW(120);
    EXPECT_EQ(c.LastCW, 100);
    EXPECT_EQ(c.CW, 120);
}

// AddCW keeps the largest need (indent + width + margin) until a reset.
TEST_F(NodeData, MeasuredWidthsKeepTheLargestNeed) {
    auto ix = makeIx();
    ix->header()->resizeSection(0, 80);
    txColData& c = ix->CR()->data();
    // With column 0 at 80, left is where column 1 begins, and each indent is measured from there.
    const double left = ix->header()->sectionViewportPosition(1);
    struct Step {
        int width;
        double indent;
        int cw;
    };
    // The need is indent + width + 50: 200 gives 250; 130 gives 180, so 250 stays; 100 at indent
    // 120 gives 270.
    const Step steps[] = {{200, 0, 250}, {130, 0, 250}, {100, 120, 270}};
    for (const Step& s : steps) {
        c.AddCW(s.width, QRectF(left + s.indent, 0, 10, 10));
        EXPECT_EQ(c.CW, s.cw) << s.width << " at " << s.indent;
    }
    c.ResetCW();
    EXPECT_EQ(c.CW, 100);
    c.AddCW(40, QRectF(left, 0, 10, 10));  // a need of 90
    EXPECT_EQ(c.CW, 100);
}

// A need of -50 + 0 + 50 is exactly 0 and counts as 25; MinCW 100 still wins, while after lowering
// MinCW to 10 and resetting, CW becomes 25.
TEST_F(NodeData, ANeedOfExactlyZeroCountsAs25) {
    auto ix = makeIx();
    txColData& c = ix->CR()->data();
    const double left = ix->header()->sectionViewportPosition(1);
    c.AddCW(-50, QRectF(left, 0, 10, 10));
    EXPECT_EQ(c.CW, 100);
    c.MinCW = 10;
    c.ResetCW();
    c.AddCW(-50, QRectF(left, 0, 10, 10));
    EXPECT_EQ(c.CW, 25);
}

// The flag holds until eleven whole seconds have passed: it is still set at 10 999 ms and gone at
// 11 000 ms.
TEST_F(NodeData, TheChangeFlagLastsTenWholeSeconds) {
    auto ix = makeIx();
    auto* node = new txNode;
    ix->addTopLevelItem(node);
    txNodeData& d = node->data();
    d.SetChanged(true);
    clock.advance(10'999);
    EXPECT_TRUE(d.GetChanged());
    clock.advance(1);
    EXPECT_FALSE(d.GetChanged());
    EXPECT_FALSE(d.changedFlag());  // the first late reading cleared it
    d.SetChanged(true);
    EXPECT_TRUE(d.GetChanged());
    d.SetChanged(false);
    // Clearing the flag also stamps ChangedTime with the current time.
    EXPECT_EQ(d.ChangedTime, clock.now());
    EXPECT_FALSE(d.GetChanged());
}

// The manager's ResetCW puts the columns of every live inspector back at their minimum width.
TEST_F(NodeData, ResettingReachesTheColumnsOfEveryInspector) {
    auto a = makeIx();
    auto b = makeIx();
    a->CL()->data().CW = 300;
    b->CR()->data().CW = 400;
    NodeMan().ResetCW();
    EXPECT_EQ(a->CL()->data().CW, 100);
    EXPECT_EQ(b->CR()->data().CW, 100);
}

TEST_F(NodeData, ColumnDataEndsWithItsInspector) {
    // Each inspector adds two columns to the manager and removes them when it is destroyed.
    const int before = NodeMan().columnCount();
    {
        auto ix = makeIx();
        EXPECT_EQ(NodeMan().columnCount(), before + 2);
    }
    EXPECT_EQ(NodeMan().columnCount(), before);
}

TEST_F(NodeData, PerColumnArraysGrowWithTheTree) {
    auto ix = makeIx();
    auto* node = new txNode;
    ix->addTopLevelItem(node);
    txNodeData& d = node->data();
    d.SetDataInteger(1, 7);
    // The per-column arrays match the column count: with two columns, index 2 throws until NewCol
    // adds a third, and a negative index throws too.
    EXPECT_THROW(d.SetDataInteger(2, 1), std::out_of_range);
    ix->NewCol("Third", "colthird", true, 60);
    d.SetDataInteger(2, 9);
    EXPECT_EQ(d.GetDataInteger(1), 7);
    EXPECT_EQ(d.GetDataInteger(2), 9);
    d.SetDataString(2, "x");
    EXPECT_EQ(d.GetDataString(2), "x");
    EXPECT_THROW(d.GetDataObject(3), std::out_of_range);
    EXPECT_THROW(d.GetDataObject(-1), std::out_of_range);
}

// A rebuilt tree's nodes are new nodes: nothing of the old ones (marks, measures) carries over.
TEST_F(NodeData, ARebuildStartsEveryNodeAfresh) {
    auto ix = makeIx();
    tIxSample sample;
    ix->setaObject(&sample);
    // Every node of the first tree gets a mark and a height, so the second bind can show that none
    // of them carry over.
    for (txNode* n : ix->allNodes()) {
        n->data().SetChanged(true);
        n->data().DrawnHeight = 33;
    }
    ix->setaObject(&sample);
    ASSERT_FALSE(ix->allNodes().empty());
    for (txNode* n : ix->allNodes()) {
        EXPECT_FALSE(n->data().GetChanged());
        EXPECT_FLOAT_EQ(n->data().DrawnHeight, -1.0f);
    }
}

}  // namespace
