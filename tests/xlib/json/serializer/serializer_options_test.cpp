// The serializer road's options: defaults, the sorted name lists and their operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial_test_classes.h"
#include "support/log_capture.h"
#include "xlib/json/serializer/x_json_serializer_options.h"

namespace {

using Names = std::vector<std::string>;

// Every default exclusion name is lowercase and the lists come out sorted. Only Unique is on among
// the flags.
TEST(SerializerOptions, Defaults) {
    tSerializeroptions o;
    EXPECT_EQ(o.ExClasses.names(), (Names{"tapplication", "tcanvas", "tcanvasd2d", "tobservers"}));
    EXPECT_EQ(o.ExProps.names(), (Names{"beginscenescount", "canvas"}));
    EXPECT_EQ(o.ExFields.names(), (Names{"m", "v"}));
    EXPECT_TRUE(o.ExRecs.names().empty());
    EXPECT_TRUE(o.Unique);
    EXPECT_FALSE(o.IncErrors || o.IncEx || o.LogErrors || o.LogInfo || o.LevelPublic);
    EXPECT_EQ(o.aObject, nullptr);
}

// Names sort without regard to case and keep the spelling first added, so "CANVAS" counts as a
// duplicate of "canvas" and is dropped. contains ignores case, and IncP removes a name whatever
// its case.
TEST(SerializerOptions, NameListsAreSortedWithoutCaseOrDuplicates) {
    tSerializeroptions o;
    o.ExProps.add("Zeta");
    o.ExProps.add("CANVAS");
    o.ExProps.add("alpha");
    EXPECT_EQ(o.ExProps.names(), (Names{"alpha", "beginscenescount", "canvas", "Zeta"}));
    EXPECT_TRUE(o.ExProps.contains("ZETA"));
    o.IncP("zeta");
    EXPECT_FALSE(o.ExProps.contains("Zeta"));
}

// ExAll does nothing until aObject is set, and then adds only top-level property names. ExAllR
// also adds dotted paths into held objects, such as First.Value. isAlllowed ignores case, and each
// name it allows is logged once.
TEST(SerializerOptions, ExAllAndExAllRAndIsAlllowed) {
    LogCapture capture;
    tSerTree tree;
    tSerializeroptions o;
    o.ExAll();  // no object: nothing
    EXPECT_EQ(o.ExProps.names().size(), 2u);
    o.aObject = &tree;
    o.ExAll();
    EXPECT_TRUE(o.ExProps.contains("Items"));
    EXPECT_FALSE(o.ExProps.contains("First.Value"));
    o.ExAllR();
    EXPECT_TRUE(o.ExProps.contains("First.Value"));
    EXPECT_FALSE(o.isAlllowed("first"));
    EXPECT_TRUE(o.isAlllowed("Other"));
    EXPECT_TRUE(capture.has("tSerializeroptions", " allowed = Other", 1));
    // d appends a line to Log.
    o.d("line");
    EXPECT_EQ(o.Log, (Names{"line"}));
}

}  // namespace
