// The reflection and string-list helpers: property names (flat and dotted), one property as
// text, the option list TXListString and the name=value list taStringlist.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_capture.h"
#include "tests/xlib/core/helper_test_classes.h"
#include "xlib/core/tartti.h"
#include "xlib/core/tastringlist.h"
#include "xlib/core/txliststring.h"

namespace {

using Names = std::vector<std::string>;

TEST(TaRTTI, GetPropsListsEveryPropertyAndRefusesNullAndItself) {
    tHelperSettings settings;
    // GetProps gives every property in declaration order, hidden included, and its result tests
    // false when it refuses an object.
    const auto names = aRTTI().GetProps(&settings);
    ASSERT_TRUE(names);
    EXPECT_EQ(*names,
              (Names{"host", "LastVersion", "NextVersion", "hidden", "Ratio", "When", "mode"}));
    // Both a null object and the aRTTI helper object itself are refused.
    EXPECT_FALSE(aRTTI().GetProps(nullptr));
    EXPECT_FALSE(aRTTI().GetProps(&aRTTI()));
}

TEST(TaRTTI, GetPropsRWalksDeclaredClassesAndLogsEachWalk) {
    LogCapture capture;
    tHelperSettings settings;  // both class properties hold nothing: the types are walked
    // Each class-typed property is followed by its declared type's properties, prefixed with its
    // name and a dot, even when the pointer is null; hidden is dropped, and NextVersion shows only
    // Build because inherited properties are not repeated.
    EXPECT_EQ(aRTTI().GetPropsR(&settings),
              (Names{"host", "LastVersion", "LastVersion.FileVersion", "LastVersion.isSet",
                     "NextVersion", "NextVersion.Build", "Ratio", "When", "mode"}));
    // Each class walked writes one DoType line under the TaRTTI class at level 1.
    EXPECT_TRUE(capture.has("TaRTTI", "DoType LastVersion = tHelperVersion", 1));
    EXPECT_TRUE(capture.has("TaRTTI", "DoType NextVersion = tHelperVersionEx", 1));
    EXPECT_TRUE(aRTTI().GetPropsR(nullptr).empty());
    EXPECT_TRUE(aRTTI().GetPropsR(&aRTTI()).empty());
}

TEST(TaRTTI, GetPropsRLeavesOutEvents) {
    tHelperPanel panel;
    // onClick at the top and onChange inside Inner are TMethod events and are both missing from
    // the dotted list.
    EXPECT_EQ(aRTTI().GetPropsR(&panel), (Names{"host", "Inner", "Inner.Caption"}));
    // The flat list keeps every property.
    EXPECT_EQ(*aRTTI().GetProps(&panel), (Names{"onClick", "host", "Inner"}));
}

TEST(TaRTTI, GetPropsREndsOnAClassHoldingItsOwnType) {
    tHelperNode node;
    // Next has the node's own class, so it is listed but not entered, and the walk ends there.
    EXPECT_EQ(aRTTI().GetPropsR(&node), (Names{"Name", "Next"}));
}

TEST(TaRTTI, GetPropValGivesTheValueAsText) {
    tHelperSettings settings;
    tHelperVersion version;
    settings.m_last = &version;
    // Names match without regard to case, an enum shows its value name, a set class pointer shows
    // its class name in parentheses and a null one (nil), and an unknown name gives empty text.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"host", "h"},
        {"HOST", "h"},
        {"hidden", "3"},
        {"Ratio", "0.25"},
        {"mode", "mdFast"},
        {"LastVersion", "(tHelperVersion)"},
        {"NextVersion", "(nil)"},
        {"When", "2/29/2024 12:00:00 PM"},
        {"missing", ""},
    };
    for (const auto& [name, text] : cases)
        EXPECT_EQ(aRTTI().GetPropVal(&settings, name), text) << name;
    EXPECT_EQ(aRTTI().GetPropVal(nullptr, "host"), "");
}

// One row: the three list options set before the adds, the strings added in order, the index each
// Add returns and the items left.
struct AddCase {
    const char* name;
    bool sorted;
    bool caseFlag;
    TXListString::TDuplicates duplicates;
    std::vector<std::string> adds;
    std::vector<int> answers;
    std::vector<std::string> items;
};

TEST(TXListString, AddFollowsTheOptions) {
    using D = TXListString::TDuplicates;
    // Add returns the new item's index, -1 when a duplicate is refused under dupIgnore or
    // dupError, and under dupAccept the index of the earlier equal item; fcasesensitive set true
    // makes comparison ignore case. Sorted trace: m at 0, b before m at 0, z after both at 2, a at
    // 0.
    const std::vector<AddCase> cases = {
        {"case flag set ignores case", false, true, D::dupIgnore, {"Abc", "ABC"}, {0, -1}, {"Abc"}},
        {"case flag clear keeps both",
         false,
         false,
         D::dupIgnore,
         {"Abc", "ABC"},
         {0, 1},
         {"Abc", "ABC"}},
        {"duplicates accepted", false, true, D::dupAccept, {"Abc", "abc"}, {0, 0}, {"Abc", "abc"}},
        {"error mode refuses too", false, false, D::dupError, {"x", "x"}, {0, -1}, {"x"}},
        {"sorted answers the position after sorting",
         true,
         false,
         D::dupIgnore,
         {"m", "b", "z", "a"},
         {0, 0, 2, 0},
         {"a", "b", "m", "z"}},
        {"sorted duplicate of an earlier one",
         true,
         false,
         D::dupAccept,
         {"b", "a", "b"},
         {0, 0, 1},
         {"a", "b", "b"}},
    };
    for (const auto& c : cases) {
        TXListString list;
        list.fsorted = c.sorted;
        list.fcasesensitive = c.caseFlag;
        list.fduplicates = c.duplicates;
        std::vector<int> answers;
        for (const auto& s : c.adds) answers.push_back(list.Add(s));
        EXPECT_EQ(answers, c.answers) << c.name;
        EXPECT_EQ(list.items(), c.items) << c.name;
    }
}

TEST(TXListString, IndexofAndCs) {
    TXListString list;
    list.Add("One");
    // With fcasesensitive left false, One and one are different strings.
    EXPECT_EQ(list.Indexof("one"), -1);
    list.fcasesensitive = true;
    // cs lower-cases once fcasesensitive is set, and Indexof then matches One.
    EXPECT_EQ(list.cs("MiXed"), "mixed");
    EXPECT_EQ(list.Indexof("one"), 0);
    EXPECT_EQ(list.Indexof("two"), -1);
}

TEST(taStringlist, TypedLookups) {
    // Keys match without regard to case and the value is all text after the first equals sign;
    // plain has no equals sign and is no key.
    const taStringlist list(
        std::vector<std::string>{"port=4747", "flag=1", "Name=a=b", "off=FALSE", "n=12x", "plain"});
    EXPECT_EQ(list.vInt("port", 0), 4747);
    EXPECT_EQ(list.vInt("PORT", 0), 4747);
    // 12x is not a whole number, so the default comes back, as it does for a missing key.
    EXPECT_EQ(list.vInt("n", -1), -1);
    EXPECT_EQ(list.vInt("host", 5), 5);
    EXPECT_TRUE(list.vBool("flag", false));
    // The word FALSE reads as false, as 1 reads as true.
    EXPECT_FALSE(list.vBool("off", true));
    EXPECT_TRUE(list.vBool("port", true));  // neither word nor 0/1: the default
    EXPECT_EQ(list.vStr("host", "x"), "x");
    EXPECT_EQ(list.vStr("name", ""), "a=b");
    EXPECT_TRUE(list.vExists("port"));
    EXPECT_FALSE(list.vExists("plain"));
}

TEST(taStringlist, CommaTextSplitting) {
    // Commas and unquoted spaces both split; quotes keep a space inside one line and a doubled
    // quote becomes one quote; an empty field between or after commas stays as an empty line,
    // while empty text gives no lines.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"a,b", {"a", "b"}},
        {" a , b ", {"a", "b"}},
        {"a b", {"a", "b"}},
        {R"("a b",c)", {"a b", "c"}},
        {R"("say ""hi""",x)", {"say \"hi\"", "x"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"", {}},
        {"port=4747,flag=1", {"port=4747", "flag=1"}},
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(taStringlist(text).lines(), lines) << text;
}

}  // namespace
