/*
 * Tests how tXJOps turns entered property paths into its final `props` list through MakeArray, and
 * how the result depends on the mode. Bare names gain "root.", duplicates are compared without
 * case, the list is sorted without case, and include mode adds parent paths. It also checks how
 * property names of an object are collected into `slp`, the txStr split, chop and Spider helpers,
 * and how the item type is taken from a list class name. Each case uses a fresh tXJOps: set the
 * mode, enter the paths, then call MakeArray.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/xlib/settings/settings_fixtures.h"
#include "xlib/settings/ao_object_list.h"
#include "xlib/settings/txjops.h"
#include "xlib/settings/txstr.h"

namespace {

using Strings = std::vector<std::string>;

// `enter` makes the entries: ap adds a path and apo adds one that ends in a wildcard.
struct PathCase {
    const char* name;
    tXJMode mode;
    std::function<void(tXJOps&)> enter;
    Strings props;  // after MakeArray, in order
};

TEST(PathListTest, EntriesBecomeTheFinalPathList) {
    const PathCase cases[] = {
        {"bareNameGetsRoot", xjEx, [](tXJOps& o) { o.ap("Host"); }, {"root.Host"}},
        {"rootedNameKept", xjEx, [](tXJOps& o) { o.ap("root.Host"); }, {"root.Host"}},
        {"rootInAnyCaseKept", xjEx, [](tXJOps& o) { o.ap("ROOT.x"); }, {"ROOT.x"}},
        {"duplicateIgnoringCaseKeepsFirst",
         xjEx,
         [](tXJOps& o) {
             // Three spellings of one path; only the first, "root.Host", is kept.
             o.ap("Host");
             o.ap("root.HOST");
             o.ap("host");
         },
         {"root.Host"}},
        {"sortedWithoutCase",
         xjEx,
         [](tXJOps& o) {
             // Sorting ignores case, and a shorter prefix comes first: "root.a" before "root.a.B",
             // and "root.Name" before "root.port".
             o.ap("port");
             o.ap("Name");
             o.ap("a.B");
             o.ap("a");
         },
         {"root.a", "root.a.B", "root.Name", "root.port"}},
        {"excludeModeAddsNoParents", xjEx, [](tXJOps& o) { o.ap("a.b.c"); }, {"root.a.b.c"}},
        {"includeModeAddsParentsDropsRoot",
         xjInc,
         [](tXJOps& o) { o.ap("a.b.c"); },
         {"root.a", "root.a.b", "root.a.b.c"}},
        {"includeParentsMergeAcrossEntries",
         xjInc,
         [](tXJOps& o) {
             // The parent "a" from the first entry and "A" from the second match without case, so
             // "root.a" appears only once.
             o.ap("a.b");
             o.ap("A.c");
         },
         {"root.a", "root.a.b", "root.A.c"}},
        {"wildcardEntry", xjInc, [](tXJOps& o) { o.apo("Version"); }, {"root.Version*"}},
        {"wildcardBelowGetsParents",
         xjInc,
         [](tXJOps& o) { o.apo("Version.Files"); },
         {"root.Version", "root.Version.Files*"}},
        {"bareRootIsAName", xjEx, [](tXJOps& o) { o.ap("root"); }, {"root.root"}},
        {"upperRootParentDropped", xjInc, [](tXJOps& o) { o.ap("ROOT.x"); }, {"ROOT.x"}},
        {"defaultModeKeepsEntries", xjDef, [](tXJOps& o) { o.ap("a.b"); }, {"root.a.b"}},
    };
    for (const auto& c : cases) {
        // A fresh operations object per case, so entries never carry over between cases.
        tXJOps ops;
        ops.mode = c.mode;
        c.enter(ops);
        ops.MakeArray();
        EXPECT_EQ(ops.props, c.props) << c.name;
    }
}

TEST(PathListTest, PropertyNamesOfAnObject) {
    tSwitchCFG cfg;
    tXJOps ops(&cfg);
    // Public-only properties of TAO count too; Qt's own objectName does not.
    EXPECT_EQ(ops.apd(), 11);
    EXPECT_TRUE(ops.slp.contains("root.fn"));
    EXPECT_TRUE(ops.slp.contains("root.EnablePolling"));
    EXPECT_FALSE(ops.slp.contains("root.objectName"));

    tXJOps nested;
    tVersionInfo version;
    // ApFrom lists the object's property names under "root.<given name>" and answers the ones it
    // added; for tVersionInfo that is 8 names, and they include AOG.
    const Strings added = nested.ApFrom("Version", &version);
    EXPECT_EQ(added.size(), 8u);
    EXPECT_TRUE(nested.slp.contains("root.Version.Major"));
    EXPECT_TRUE(nested.slp.contains("root.Version.AOG"));
    // A null object adds nothing.
    EXPECT_TRUE(nested.ApFrom("x", nullptr).empty());

    nested.MakeArray();
    // reset empties both the collected names and the final list.
    nested.reset();
    EXPECT_TRUE(nested.slp.empty());
    EXPECT_TRUE(nested.props.empty());
}

TEST(StringHelpersTest, SplitChopAndParents) {
    struct SepCase {
        const char* text;
        char delim;
        Strings parts;
    };
    // sep splits at the delimiter and at blanks; quotes keep blanks, and a doubled quote inside
    // them stands for one quote. A trailing delimiter gives an empty last part, and empty text
    // gives no parts.
    const SepCase seps[] = {
        {"root.a.b", '.', {"root", "a", "b"}},
        {"a b,c", ',', {"a", "b", "c"}},              // blanks also separate
        {"\"a b\",c", ',', {"a b", "c"}},             // quoted part keeps its blank
        {"\"say \"\"hi\"\"\"", ',', {"say \"hi\""}},  // doubled quote inside
        {"a,", ',', {"a", ""}},
        {"", '.', {}},
    };
    for (const auto& c : seps) EXPECT_EQ(txStr::sep(c.text, c.delim), c.parts) << c.text;

    // Traced: -1 drops the last part ("root.a"), 0 drops the first ("a.b"), and a count past the
    // parts leaves the text whole.
    EXPECT_EQ(txStr::chop("root.a.b", '.', -1), "root.a");
    EXPECT_EQ(txStr::chop("root.a.b", '.', 0), "a.b");
    EXPECT_EQ(txStr::chop("root.a.b", '.', 7), "root.a.b");
    // The list form joins the first 2 parts with the delimiter and quotes the part that has a
    // blank.
    EXPECT_EQ(txStr::chop(Strings{"a b", "c", "d"}, 2, ','), "\"a b\",c");

    // Spider lists each parent of every entry, nearest first; a name with no delimiter has none,
    // and parents shared by several entries are repeated.
    EXPECT_EQ(txStr::Spider({"root.a.b.c"}, '.'), (Strings{"root.a.b", "root.a", "root"}));
    EXPECT_TRUE(txStr::Spider({"name"}, '.').empty());
    EXPECT_EQ(txStr::Spider({"a.b", "a.c"}, '.'), (Strings{"a", "a"}));
}

TEST(GenericListTypeTest, ItemTypeFromListClassName) {
    const std::pair<const char*, const char*> cases[] = {
        {"taObjectList<x.fs.types.kqzFile>", "fs.types.kqzFile"},
        {"TObjectList<uKQZ.tKQZUnit>", "tKQZUnit"},
        {"taObjectList<kqzFile>", "kqzFile"},
        {"kqzFile", ""},
        {"a.b>c", "b"},
        {"TList<a.b", ""},
        {"", ""},
    };
    // The type is cut from between '<' (or the start) and '>', up to and including its first '.'
    // removed. So "x.fs.types.kqzFile" gives "fs.types.kqzFile", "a.b>c" gives "b", and text with
    // no '>' gives "".
    for (const auto& [name, type] : cases) EXPECT_EQ(GetGenericListType(name), type) << name;

    // The list class name is built from the item class. The table name is the item class unless a
    // name is given.
    EXPECT_EQ(taObjectList<tFileRecord>::listClassName(), "taObjectList<tFileRecord>");
    EXPECT_EQ(taObjectList<tFileRecord>::tableName(), "tFileRecord");
    EXPECT_EQ(taObjectList<tFileRecord>::tableName("Files"), "Files");
}

}  // namespace
