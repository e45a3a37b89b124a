// The named-control registry.

#include "xlib/ui/controls/control_lookup.h"

#include <memory>

#include "kit_fixture.h"

namespace {

class ControlLookup : public KitTest {};

// Names are stored lowercased and matched ignoring case, but only among children of the given
// parent, so "OK" and "ok" coexist under two parents. Naming another child of parentA "OK" makes
// Find return the newer one.
TEST_F(ControlLookup, NamesAreFoundWithinTheirParent) {
    txControlLookup lookup;
    QWidget parentA, parentB;
    auto* okA = new QWidget(&parentA);
    auto* okB = new QWidget(&parentB);
    lookup.Setname(okA, "OK");
    lookup.Setname(okB, "ok");

    EXPECT_EQ(lookup.Find("ok", &parentA), okA);
    EXPECT_EQ(lookup.Find("Ok", &parentB), okB);
    EXPECT_EQ(lookup.Find("cancel", &parentA), nullptr);
    EXPECT_EQ(lookup.Getname(okA), "ok");
    // The same name under the same parent names the newer control.
    auto* other = new QWidget(&parentA);
    lookup.Setname(other, "OK");
    EXPECT_EQ(lookup.Find("ok", &parentA), other);
}

// Setname registers nothing for a widget without a parent. GetID with false only looks up; with
// true it creates the entry, after which count is 1 and the Guid fits in 32 bits.
TEST_F(ControlLookup, MissingParentsAndUnknownControls) {
    txControlLookup lookup;
    QWidget orphan;
    lookup.Setname(&orphan, "x");
    EXPECT_EQ(lookup.count(), 0);
    EXPECT_EQ(lookup.Find("x", nullptr), nullptr);
    EXPECT_EQ(lookup.GetID(&orphan, false), nullptr);

    txControlID* id = lookup.GetID(&orphan, true);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(lookup.GetID(&orphan, false), id);
    EXPECT_LE(id->Guid, 0xFFFFFFFFu);
    EXPECT_EQ(lookup.count(), 1);
}

// Destroying a named child raises DeadCount to 1, and Find no longer returns it.
TEST_F(ControlLookup, DestroyedControlsCountAsDead) {
    txControlLookup lookup;
    QWidget parent;
    auto child = std::make_unique<QWidget>(&parent);
    lookup.Setname(child.get(), "child");
    EXPECT_EQ(lookup.DeadCount(), 0);
    child.reset();
    EXPECT_EQ(lookup.DeadCount(), 1);
    EXPECT_EQ(lookup.Find("child", &parent), nullptr);
}

}  // namespace
