// The interfaces an object may offer the property road, the custom hooks, and components.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/reflection/class_registry.h"
#include "x_io_classes.h"
#include "x_run.h"
#include "xlib/json/properties/x_reader.h"
#include "xlib/json/properties/x_writer.h"
#include "xlib/json/tokens/json_writer.h"

namespace {

using xrun::Failures;
using xrun::Joined;

// Registers tXPart and tXPartEx once for the whole suite. The reader can then build an object from
// a class name such as "tXPartEx" in a class-type member when the IO reference's factory answers
// null.
class XInterfacesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kq::refl::classRegistry().add<tXPart>();
        kq::refl::classRegistry().add<tXPartEx>();
    }
};

// Saves `object` in the given mode and returns the JSON text. Clearing ClassTypeVariable keeps any
// class-type member out of the output, so the expected strings can be compared exactly.
std::string SaveMode(QObject* object, int mode) {
    XPersistence run;
    run.ClassTypeVariable.clear();
    std::string text;
    run.AMSaveSettingsToStream(object, mode, {}, false, false, false, true, text);
    return text;
}

// Loads `json` into `object` in mode 1 with `io` as the IO reference (nullptr gives none) and
// returns the trace lines that Failures filters. With the default empty `classType`, the reader
// uses each list's declared item class, as the first factory case shows.
std::vector<std::string> LoadWith(QObject* object, QObject* io, const std::string& json,
                                  const std::string& classType = "") {
    XPersistence run;
    run.ClassTypeVariable = classType;
    run.FIOReference = io;
    return run.AMLoadSettingsFromStream(object, 1, {}, true, false, false, true, json);
}

// Mode 0 asks tXChoosy's CanSaveProperty and CanLoadProperty, so "port" is left out of the save.
// Mode 1 does not ask, and both members are written. The plain load refuses "h" for host, which
// stays "localhost", while port takes 1.
TEST_F(XInterfacesTest, AnObjectDecidesWhichOfItsPropertiesModeZeroSavesAndLoads) {
    tXChoosy choosy;
    EXPECT_EQ(SaveMode(&choosy, 0), R"({"host":"localhost"})");
    EXPECT_EQ(SaveMode(&choosy, 1), R"({"host":"localhost","port":4747})");  // asked in mode 0 only
    XPersistence run;
    run.ClassTypeVariable.clear();
    run.LoadSettingsFromStream(&choosy, R"({"host":"h","port":1})");
    EXPECT_EQ(choosy.m_host, "localhost");
    EXPECT_EQ(choosy.m_port, 1);
    // Nested too: the answer belongs to the object whose property it is.
    tXIoHolder holder;
    // Saving the holder in mode 0 also drops Choosy's port, so each nested object answers for its
    // own properties.
    EXPECT_TRUE(xrun::Contains(SaveMode(&holder, 0), R"("Choosy":{"host":"localhost"})"));
}

// One load through tXFactory: the JSON and the class-type member name it is read with, then the
// expected item names, the factory's requests and the exact failure lines.
struct FactoryCase {
    const char* what;
    std::string json;
    std::string classType;
    std::vector<std::string> names;  // items' m_name afterwards
    std::vector<std::string> asked;  // class names the factory was asked for
    std::vector<std::string> failures;
};

// Every case starts with one part named "old". In the first case the two read items are both
// "made" and "old" is gone, so the list is emptied before refilling; the empty "Slots" array asks
// the factory for nothing. When the factory returns null, the registry builds tXPartEx with its
// default name "part". When the factory returns an object of a class outside tXPart, that value
// alone fails and "old" stays.
TEST_F(XInterfacesTest, TheIoReferenceMakesTheObjectsTheReaderNeeds) {
    const std::vector<FactoryCase> cases = {
        {"items of an object list",
         R"({"Slots":[],"Parts":[{"Value":1},{}]})",
         "",
         {"made", "made"},
         {"tXPart", "tXPart"},
         {}},
        {"null leaves the making to the class registry",
         R"({"$type":"tXIoHolder","Parts":[{"$type":"tXPartEx","Value":1}]})",
         "$type",
         {"part"},
         {"tXPartEx"},
         {}},
        {"an object of another class is refused",
         R"({"$type":"tXIoHolder","Parts":[{"$type":"wrong"}]})",
         "$type",
         {"old"},
         {"wrong"},
         {R"(FAIL Parts (Type "wrong" does not inherit from tXPart)  xreader.readproperty)"}},
    };
    // A fresh holder and factory per case, so `asked` records only this case's requests.
    for (const FactoryCase& c : cases) {
        SCOPED_TRACE(c.what);
        tXIoHolder holder;
        holder.parts.add()->m_name = "old";
        tXFactory factory;
        const auto trace = LoadWith(&holder, &factory, c.json, c.classType);
        std::vector<std::string> names;
        for (tXPart* part : holder.parts) names.push_back(part->m_name.toStdString());
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(factory.asked, c.asked);
        EXPECT_EQ(Failures(trace), c.failures) << Joined(trace);
    }
}

// tXWatcher makes each part with m_value 100, and the read keeps it because the JSON has no
// "Value". ItemAdded fires once per item in reading order: the part first, then the two plain-list
// items. That makes three calls, with added[2] holding the second thing and its list.
TEST_F(XInterfacesTest, TheReferenceInterfaceMakesObjectsAndHearsOfEachItemAdded) {
    tXIoHolder holder;
    tXWatcher watcher;
    LoadWith(&holder, &watcher, R"({"Parts":[{"name":"a"}],"Things":[{},{}]})");
    ASSERT_EQ(holder.parts.count(), 1);
    EXPECT_EQ(holder.parts.at(0)->m_value, 100);  // made by the interface
    ASSERT_EQ(holder.things.count(), 2);
    ASSERT_EQ(watcher.added.size(), 3u);
    EXPECT_EQ(watcher.added[0], std::make_pair(static_cast<QObject*>(holder.parts.at(0)),
                                               static_cast<QObject*>(&holder.parts)));
    EXPECT_EQ(watcher.added[2],
              std::make_pair(holder.things.itemAt(1), static_cast<QObject*>(&holder.things)));
}

// With no IO reference, tXExList's GetItemClass makes the item a tXPartEx, so "Extra" can be read.
// tXBuildingCollection's AddItem receives an object that has already taken the read values and
// stores ten times its Value. {"Value":2} gives 20, and {} keeps the default 7, giving 70.
TEST_F(XInterfacesTest, AListOrCollectionNamesItsItemClassAndACollectionBuildsItsItems) {
    tXIoHolder holder;
    const auto trace =
        LoadWith(&holder, nullptr, R"({"ExParts":[{"Extra":true}],"Slots":[{"Value":2},{}]})");
    EXPECT_TRUE(Failures(trace).empty()) << Joined(trace);
    ASSERT_EQ(holder.exParts.count(), 1);
    ASSERT_STREQ(holder.exParts.at(0)->metaObject()->className(), "tXPartEx");
    EXPECT_TRUE(static_cast<tXPartEx*>(holder.exParts.at(0))->m_extra);
    ASSERT_EQ(holder.collection.count(), 2);
    EXPECT_EQ(holder.collection.at(0)->m_value, 20);
    EXPECT_EQ(holder.collection.at(1)->m_value, 70);
}

// The write hook sees each property with its kind, in writing order. For "port" it writes its own
// member and clears `write`, so the default writer skips it and "custom" appears once.
TEST_F(XInterfacesTest, WriteHookTakesAPropertyOverOrLeavesItOut) {
    tXNested net;
    XPersistence run;
    run.ClassTypeVariable.clear();
    std::vector<std::string> seen;
    run.FOnCustomWriteProperty = [&](const QObject&, const std::string& name,
                                     kq::refl::PropertyKind kind, XWriter& writer, bool& write) {
        seen.push_back(name + ":" + std::string(kq::refl::kindName(kind)));
        if (name == "port") {
            writer.Writer().WriteName("port").WriteString("custom");
            write = false;
        }
    };
    std::string text;
    run.AMSaveSettingsToStream(&net, 1, {}, false, false, false, true, text);
    EXPECT_EQ(text, R"({"host":"localhost","port":"custom"})");
    EXPECT_EQ(seen, (std::vector<std::string>{"host:string", "port:integer"}));

    // The second hook only clears `write` for "host". "port" is then written by the default writer
    // with 4747, and SaveSettingsToStream also calls the hook.
    run.FOnCustomWriteProperty = [](const QObject&, const std::string& name, kq::refl::PropertyKind,
                                    XWriter&, bool& write) { write = name != "host"; };
    text.clear();
    run.SaveSettingsToStream(&net, text);
    EXPECT_EQ(text, R"({"port":4747})");
}

// For "port" the hook reads the value itself and clears `read`: "high" gives 9000, anything else
// gives 1. "host", which comes after it in the text, is still read normally, so the hook's read
// leaves the reader at the next member.
TEST_F(XInterfacesTest, ReadHookTakesAValueOver) {
    tXNested net;
    XPersistence run;
    run.ClassTypeVariable.clear();
    run.FOnCustomReadProperty = [](QObject& obj, const std::string& name, kq::refl::PropertyKind,
                                   XReader& reader, bool& read) {
        if (name != "port") return;
        read = false;
        static_cast<tXNested&>(obj).m_port = reader.Reader().ReadString() == "high" ? 9000 : 1;
    };
    run.LoadSettingsFromStream(&net, R"({"port":"high","host":"h"})");
    EXPECT_EQ(net.m_port, 9000);
    EXPECT_EQ(net.m_host, "h");
}

// With components excluded (as in xrun::Write), Focus is written as the component's object name.
// When the last flag of AMSaveSettingsToStream is false, the component is written as an object
// instead. On loading, FRootObject lets "Button2" resolve to the form's child of that name.
TEST_F(XInterfacesTest, ComponentsAreWrittenAndReadByName) {
    tXForm form;
    // Parented to the form, so Qt deletes the button together with the form.
    auto* button = new TComponent;
    button->setParent(&form);
    button->setObjectName("Button1");
    button->tag = 5;
    form.focus = button;
    // Components excluded (every settings run): the component's name.
    EXPECT_EQ(xrun::Write(&form),
              R"({"Focus":"Button1","Net":{"host":"localhost","port":4747},"Tag":0,"Tail":0})");
    // Not excluded: the object itself.
    XPersistence run;
    run.ClassTypeVariable.clear();
    std::string text;
    run.AMSaveSettingsToStream(&form, 1, {}, false, false, false, false, text);
    EXPECT_TRUE(xrun::Contains(text, R"("Focus":{"Tag":5})")) << text;

    // Reading with the form as root object finds its child of that name.
    auto* other = new TComponent;
    other->setParent(&form);
    other->setObjectName("Button2");
    XPersistence load;
    load.ClassTypeVariable.clear();
    load.FRootObject = &form;
    auto trace = load.AMLoadSettingsFromStream(&form, 1, {}, true, false, false, true,
                                               R"({"Focus":"Button2","Tail":1})");
    EXPECT_EQ(form.focus, other);
    // A name with no matching child sets Focus to null without any failure line, and the following
    // Tail is still read.
    trace = load.AMLoadSettingsFromStream(&form, 1, {}, true, false, false, true,
                                          R"({"Focus":"Nobody","Tail":2})");
    EXPECT_EQ(form.focus, nullptr);
    EXPECT_EQ(form.tail, 2);
    EXPECT_TRUE(Failures(trace).empty()) << Joined(trace);
    // A child of another class fails that value only.
    form.focus = other;
    // A child found by name but of a class other than TComponent fails Focus alone. Focus keeps
    // its value and Tail still becomes 3.
    auto* stray = new tXNested;
    stray->setParent(&form);
    stray->setObjectName("Net1");
    trace = load.AMLoadSettingsFromStream(&form, 1, {}, true, false, false, true,
                                          R"({"Focus":"Net1","Tail":3})");
    EXPECT_EQ(form.focus, other);
    EXPECT_EQ(form.tail, 3);
    EXPECT_EQ(Failures(trace),
              std::vector<std::string>{"FAIL Focus ('Net1': wrong type)  xreader.readproperty"});
}

// On writing, an assignable nested object is written as its object name, which is "" here since
// net has none. A non-assignable component property that is null is written as null.
TEST_F(XInterfacesTest, AssignableHookDecidesBetweenNameAndObject) {
    tXForm form;
    XWriter::LogReceiver none;
    std::string text;
    {
        XWriter writer(text);
        writer.ClassTypeVariable.clear();
        writer.SetExcludedComponents(true);
        // The nested settings object written by its (empty) name instead.
        writer.FOnCustomIsAssignableProperty = [](const QObject&, const std::string& name,
                                                  bool& assignable) {
            if (name == "Net") assignable = true;
            if (name == "Focus") assignable = false;  // no object: null
        };
        writer.Write(&form);
    }
    EXPECT_EQ(text, R"({"Focus":null,"Net":"","Tag":0,"Tail":0})");

    // Reading with every property assignable: "Net":"x" does not change net's fields (host stays
    // "localhost"), while Tail still takes 1.
    XReader reader(R"({"Net":"x","Tail":1})");
    reader.ClassTypeVariable.clear();
    reader.FOnCustomIsAssignableProperty = [](const QObject&, const std::string&,
                                              bool& assignable) { assignable = true; };
    reader.Read(&form);
    EXPECT_EQ(form.net.m_host, "localhost");
    EXPECT_EQ(form.tail, 1);
}

}  // namespace
