/*
 * Checks XPropertyPaths as an ordered list of whole path strings. A one-argument push_back stores
 * the text as given, even when it is empty, and the two-argument form joins its parts with a dot.
 * Indexing, front, back, iteration, toStrings and equality all see the same entries in insertion
 * order, and clear empties the list.
 */
#include "xlib/json/properties/x_property_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

using kq::json::XPropertyPaths;

namespace {

TEST(XPropertyPathsTest, KeepsEachPathWholeAndInOrder) {
    XPropertyPaths paths;
    EXPECT_TRUE(paths.empty());
    paths.push_back("root.host");
    paths.push_back("root.Parts.Item0", "name");
    paths.push_back("");  // an empty entry stays an entry
    paths.push_back("root", "port");

    const std::vector<std::string> expected{"root.host", "root.Parts.Item0.name", "", "root.port"};
    ASSERT_EQ(paths.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(paths[i], expected[i]) << i;
    EXPECT_EQ(paths.front(), "root.host");
    EXPECT_EQ(paths.back(), "root.port");
    EXPECT_EQ(paths.toStrings(), expected);
    EXPECT_TRUE(std::equal(paths.begin(), paths.end(), expected.begin(), expected.end()));
    EXPECT_EQ(paths.end() - paths.begin(), 4);

    paths.clear();
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(paths.begin(), paths.end());
}

TEST(XPropertyPathsTest, EqualOnlyForTheSamePathsInTheSameOrder) {
    XPropertyPaths ab;
    ab.push_back("a");
    ab.push_back("b");
    XPropertyPaths joined;  // the same characters, cut elsewhere
    joined.push_back("ab");
    joined.push_back("");
    XPropertyPaths ba;
    ba.push_back("b");
    ba.push_back("a");
    XPropertyPaths copy = ab;
    // The copy still equals ab after reserve, so reserving leaves the stored paths unchanged.
    copy.reserve(100, 1000);

    EXPECT_EQ(copy, ab);
    // joined differs from ab although both lists concatenate to the same characters, so equality
    // compares entry by entry.
    EXPECT_NE(joined, ab);
    EXPECT_NE(ba, ab);
}

}  // namespace
