// Events in mode 0, references through the IO reference, and the font's "IsFMX" member.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/reflection/property.h"
#include "support/log_capture.h"
#include "x_links_classes.h"
#include "x_run.h"
#include "xlib/json/properties/x_reader.h"

namespace {

using xrun::Failures;
using xrun::Joined;

// Mode 0 (events written and read) with `root` as the root object.
std::string WriteMode0(QObject* object, QObject* root) {
    // Each call builds its own XPersistence, so no root, path list or class-type setting carries
    // over from an earlier case. Clearing ClassTypeVariable keeps the class-type member out of the
    // text, so the expected strings hold only properties.
    XPersistence run;
    run.ClassTypeVariable.clear();
    // Event handlers are resolved against FRootObject. Passing nullptr gives the cases where no
    // handler can be named.
    run.FRootObject = root;
    std::string text;
    // Mode 0 with an empty path list. The text comes back through the last argument and the
    // returned trace is dropped.
    run.AMSaveSettingsToStream(object, 0, {}, false, false, false, true, text);
    return text;
}

// Same setup as WriteMode0, but the answer is the read's trace, so callers can filter it with
// Failures. Method names in `json` are looked up on `root`.
std::vector<std::string> ReadMode0(QObject* object, QObject* root, const std::string& json) {
    XPersistence run;
    run.ClassTypeVariable.clear();
    run.FRootObject = root;
    return run.AMLoadSettingsFromStream(object, 0, {}, true, false, true, true, json);
}

// One writer case. `set` installs handlers, `withRoot` chooses whether the panel is also the root,
// and `json` is the exact text expected.
struct EventWriteCase {
    const char* what;
    // `set` also gets a second tXPanel and a tXStranger, so a case can point a handler at an
    // object other than the panel itself.
    std::function<void(tXPanel& panel, tXPanel& twin, tXStranger& stranger)> set;
    bool withRoot;
    std::string json;
};

// Writer rules for event members in mode 0: null, a method name, or an empty text, depending on
// the handler and the root.
TEST(XEventsTest, WriterTable) {
    const std::vector<EventWriteCase> cases = {
        {"no handler is null", [](tXPanel&, tXPanel&, tXStranger&) {}, true,
         R"({"onClick":null,"onLoad":null,"Width":10})"},
        {"a handler of the root's is its method's name",
         [](tXPanel& p, tXPanel&, tXStranger&) {
             p.onClick = {&p, "ButtonClick"};
             // The handler is stored as "panelload" but the expected text reads "PanelLoad", so
             // the name written is the one found on the root's class, not the stored spelling.
             p.onLoad = {&p, "panelload"};
         },
         true, R"({"onClick":"ButtonClick","onLoad":"PanelLoad","Width":10})"},
        {"the same method of another object of the root's class is named too",
         [](tXPanel& p, tXPanel& twin, tXStranger&) {
             // The handler's object is the twin, not the root, yet it is written by name. Any
             // object of the root's class passes.
             p.onClick = {&twin, "ButtonClick"};
         },
         true, R"({"onClick":"ButtonClick","onLoad":null,"Width":10})"},
        {"a method the root's class does not have is an empty text",
         [](tXPanel& p, tXPanel&, tXStranger& s) {
             // Same method name as the twin case, but on an object of another class. The expected
             // "" shows that the handler's object class matters, not only the name.
             p.onClick = {&s, "ButtonClick"};
             // A name the root's class lacks also gives "", not null. Null is kept for no handler
             // or no root.
             p.onLoad = {&p, "Nope"};
         },
         true, R"({"onClick":"","onLoad":"","Width":10})"},
        {"without a root object a handler is null",
         [](tXPanel& p, tXPanel&, tXStranger&) {
             // A valid handler, but with no root there is nothing to resolve it against, so it is
             // written as null.
             p.onClick = {&p, "ButtonClick"};
         },
         false, R"({"onClick":null,"onLoad":null,"Width":10})"},
    };
    // Fresh panel, twin and stranger per case, so handlers from one case never reach the next.
    for (const EventWriteCase& c : cases) {
        tXPanel panel;
        tXPanel twin;
        tXStranger stranger;
        c.set(panel, twin, stranger);
        // The panel is its own root when withRoot holds. `<< c.what` labels a failing case.
        EXPECT_EQ(WriteMode0(&panel, c.withRoot ? &panel : nullptr), c.json) << c.what;
    }
}

TEST(XEventsTest, ModesOneAndTwoLeaveEventsOut) {
    tXPanel panel;
    panel.onClick = {&panel, "ButtonClick"};
    // Even with a handler set, this write leaves onClick and onLoad out entirely rather than
    // writing null.
    EXPECT_EQ(xrun::Write(&panel), R"({"Width":10})");
    XPersistence run;
    run.ClassTypeVariable.clear();
    run.FRootObject = &panel;
    std::string text;
    // Mode 2 with onClick explicitly listed still omits it, so events are dropped regardless of
    // the path list.
    const auto trace = run.AMSaveSettingsToStream(&panel, 2, {"root.onClick", "root.Width"}, true,
                                                  false, true, true, text);
    EXPECT_EQ(text, R"({"Width":10})");
    // The exact trace line, with its indent and trailing comma, shows that the reason was exEvents
    // rather than a path rule.
    EXPECT_NE(std::find(trace.begin(), trace.end(), "   '{EXCLUDED}: exEvents root.onClick',"),
              trace.end())
        << Joined(trace);

    // Read: the event members are skipped, the handler stays.
    const auto readTrace = xrun::Read(&panel, R"({"onClick":"PanelLoad","Width":3})");
    // The handler set before the read survives, although the text names a different method.
    EXPECT_EQ(panel.onClick, (TMethod{&panel, "ButtonClick"}));
    // Width is still read from the same text, so the skipped event member does not stop the
    // object.
    EXPECT_EQ(panel.width, 3);
    // Skipping is silent: the trace holds no failure line.
    EXPECT_TRUE(Failures(readTrace).empty()) << Joined(readTrace);
}

// One reader case in mode 0. `expected` is a function because the bound object must be the panel
// built inside the loop.
struct EventReadCase {
    const char* what;
    std::string json;
    bool withRoot;
    TMethod (*expected)(tXPanel& panel);  // onClick afterwards
    // Exact failure lines; empty means none.
    std::vector<std::string> failures;
};

// Reader rules for event members. Each case starts from a handler already bound to PanelLoad.
TEST(XEventsTest, ReaderTable) {
    const std::vector<EventReadCase> cases = {
        {"a method name binds the root's method",
         R"({"onClick":"ButtonClick"})",
         true,
         [](tXPanel& p) {
             return TMethod{&p, "ButtonClick"};
         },
         {}},
        {"letter case of the name is ignored",
         R"({"onClick":"buttonclick"})",
         true,
         [](tXPanel& p) {
             // "buttonclick" in the text binds the method spelled "ButtonClick", so name matching
             // ignores letter case.
             return TMethod{&p, "ButtonClick"};
         },
         {}},
        {"a name the root's class does not have removes the handler",
         R"({"onClick":"Nope"})",
         true,
         [](tXPanel&) { return TMethod{}; },
         {}},
        {"null leaves the handler",
         R"({"onClick":null})",
         true,
         [](tXPanel& p) {
             // Null keeps the handler set before the read instead of clearing it.
             return TMethod{&p, "PanelLoad"};
         },
         {}},
        {"without a root object only null is taken",
         R"({"onClick":"ButtonClick","Width":2})",
         false,
         [](tXPanel& p) {
             // With no root, the method name is refused with a SET FAIL line, and Width after it
             // is still read.
             return TMethod{&p, "PanelLoad"};
         },
         {"SET FAIL onClick<tkMethod> (Invalid Json parser state. Expected state: 7 )  "
          "xreader.readpropinfovalue"}},
    };
    for (const EventReadCase& c : cases) {
        // SCOPED_TRACE labels every expectation in this iteration with the case text.
        SCOPED_TRACE(c.what);
        tXPanel panel;
        // A known starting handler lets "unchanged", "cleared" and "rebound" be told apart.
        panel.onClick = {&panel, "PanelLoad"};
        const auto trace = ReadMode0(&panel, c.withRoot ? &panel : nullptr, c.json);
        EXPECT_EQ(panel.onClick, c.expected(panel));
        // Failures keeps only FAIL/SET FAIL lines; the whole trace is printed when they differ.
        EXPECT_EQ(Failures(trace), c.failures) << Joined(trace);
    }
}

// One TFont read case: the text, the size expected afterwards, the style, and the exact failure
// lines.
struct FontCase {
    const char* what;
    std::string json;
    double size;
    std::string style;  // the member after "Size", to see that reading went on
    std::vector<std::string> failures;
};

// Both the helper write and the mode-0 write place "IsFMX":true directly after "Size". A tXPart
// gets no such member, so it belongs to the font alone.
TEST(XFontTest, SizeIsFollowedByIsFMX) {
    TFont font;
    EXPECT_EQ(xrun::Write(&font), R"({"Name":"Sans","Size":9,"IsFMX":true,"Style":0})");
    EXPECT_EQ(WriteMode0(&font, nullptr), R"({"Name":"Sans","Size":9,"IsFMX":true,"Style":0})");
    tXPart notAFont;
    EXPECT_EQ(xrun::Write(&notAFont), R"({"name":"part","Value":7})");
}

// The expected sizes scale Size by 4/3 when IsFMX is false: 9 becomes 12. IsFMX only counts
// directly after Size.
TEST(XFontTest, ReaderTable) {
    const std::vector<FontCase> cases = {
        {"IsFMX true keeps the size", R"({"Size":9,"IsFMX":true,"Style":1})", 9, "1", {}},
        {"no IsFMX keeps the size", R"({"Size":9,"Style":1})", 9, "1", {}},
        {"IsFMX false: the size counted points",
         R"({"Size":9,"IsFMX":false,"Style":1})",
         12,
         "1",
         {}},
        {"the name in any letter case", R"({"Size":9,"isfmx":false})", 12, "0", {}},
        {"IsFMX elsewhere is an unknown member", R"({"IsFMX":false,"Size":9})", 9, "0", {}},
        {"IsFMX must be a Boolean",
         R"({"Size":9,"IsFMX":"no","Style":1})",
         9,
         "1",
         {"SET FAIL Size<tkFloat> (Invalid Json parser state. Expected state: 5 )  "
          "xreader.readpropinfovalue"}},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh TFont per case, so Style reads 0 wherever the text has none.
        TFont font;
        const auto trace = xrun::Read(&font, c.json);
        // With "IsFMX":false after Size, 9 becomes 12. Before Size it is an unknown member and 9
        // stays.
        EXPECT_EQ(font.size, c.size);
        // Style compared as text. A Style value from after IsFMX proves reading went on past that
        // member.
        EXPECT_EQ(std::to_string(font.style), c.style);
        // A non-Boolean IsFMX is reported against Size, not IsFMX, and the size stays unscaled.
        EXPECT_EQ(Failures(trace), c.failures) << Joined(trace);
    }
    // A class whose size field holds whole numbers: 10 × 4/3 = 13.33 lands in an integral field.
    // The read's trace is not checked here.
    tXWholeFont whole;
    xrun::Read(&whole, R"({"Size":10,"IsFMX":false})");
    EXPECT_EQ(whole.wholeSize, 13);  // 13.33 rounded
}

// With FIOReference set to the store, an object the store keeps is written as its name instead of
// a nested object.
TEST(XReferencesTest, ObjectsTheStoreKeepsAreWrittenAsTheirReference) {
    tXStore store;
    tXLinks links;
    // store.add returns an object the store knows as "n1"; that name is what the writer emits for
    // Peer.
    links.peer = store.add("n1");
    tXPart part;
    // A plain tXPart, not from the store, so Part is written nested with all its members.
    links.part = &part;
    XPersistence run;
    run.ClassTypeVariable.clear();
    run.FIOReference = &store;
    std::string text;
    // Mode 1, no paths. Backup is still null here.
    run.AMSaveSettingsToStream(&links, 1, {}, false, false, false, true, text);
    // Backup has no object: an empty text; Part is no class the store keeps.
    EXPECT_EQ(text, R"({"Backup":"","Part":{"name":"part","Value":7},"Peer":"n1","Tail":0})");
}

// A text for a reference property is recorded during Read and applied only by SolveReferences.
TEST(XReferencesTest, ReferencesReadWaitForSolveReferences) {
    tXStore store;
    // n2 exists in the store before the read, yet Peer still points at n1 until the solve step.
    tXShared* n2 = store.add("n2");
    tXLinks links;
    links.peer = store.add("n1");
    // Backup starts non-null so that clearing by null is visible.
    links.backup = store.add("b");
    // XReader is used directly so its pending References can be inspected between Read and
    // SolveReferences. Tail after Part shows that reading goes on.
    XReader reader(R"({"Peer":"n2","Backup":null,"Part":"x","Tail":1})");
    reader.ClassTypeVariable.clear();
    reader.FIOReference = &store;
    reader.Read(&links);
    // null clears at once; the text waits.
    EXPECT_EQ(links.backup, nullptr);
    // Peer is untouched by Read: the "n2" text is only queued.
    EXPECT_EQ(links.peer, store.objects["n1"].get());
    // Only one record is queued. Backup's null was applied at once and the Part text added none.
    ASSERT_EQ(reader.References().size(), 1u);
    EXPECT_EQ(reader.References()[0].Id, "n2");
    // The record keeps the property, so the solve step can set it on the right object.
    EXPECT_EQ(reader.References()[0].Prop->name(), "Peer");
    EXPECT_EQ(links.tail, 1);
    // Looks up each queued id in the store, sets the property and empties the queue.
    reader.SolveReferences();
    EXPECT_EQ(links.peer, n2);
    EXPECT_TRUE(reader.References().empty());

    // A reference the store does not know becomes null, and the record says where and which.
    LogCapture capture;
    // A second reader against the same links; Peer now holds n2.
    XReader again(R"({"Peer":"gone"})");
    again.ClassTypeVariable.clear();
    again.FIOReference = &store;
    again.Read(&links);
    again.SolveReferences();
    // An id the store lacks sets the property to null rather than leaving n2.
    EXPECT_EQ(links.peer, nullptr);
    // The log line carries the property path and the missing id.
    EXPECT_TRUE(
        capture.has("XReader", R"(SolveReferences = root.Peer: no object named "gone")", 3));
}

// FIOReference points at an object without the store's reference role, so an object value for Peer
// is read as an ordinary nested object.
TEST(XReferencesTest, WithoutTheInterfaceATextIsOnlyAName) {
    tXStore store;
    tXLinks links;
    // An object from outside the store, so an in-place fill can be checked field by field.
    tXShared own;
    links.peer = &own;
    QObject plain;
    XReader reader(R"({"Peer":{"port":5}})");
    reader.ClassTypeVariable.clear();
    reader.FIOReference = &plain;
    reader.Read(&links);
    EXPECT_EQ(own.m_port, 5);  // filled in place, as any nested object
    reader.SolveReferences();  // nothing pending, no interface: nothing happens
    // The pointer itself never changes; only the pointed-to object was filled.
    EXPECT_EQ(links.peer, &own);
}

}  // namespace
