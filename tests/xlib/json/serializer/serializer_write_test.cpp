// The serializer road, writing: golden texts per kind group (escaping, plain and indented), the
// repeated-object rule, cycles, attributes, exclusions, failing members and the engine's log.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "serial_test_classes.h"
#include "xlib/json/serializer/x_json_serializer.h"

namespace {

// Builds a tree whose Items list holds child 2, an empty slot and child 3, with Pick pointing at
// child 2; the golden texts below depend on that order and on Pick sharing its object with the
// list.
struct Fixture {
    tSerTree tree;
    Fixture() {
        tree.m_tags->Add("x");
        tree.m_tags->Add("y");
        auto* two = tree.m_items->add(std::make_unique<tSerChild>(2, "two"));
        tree.m_items->append(nullptr);  // an empty slot
        tree.m_items->add(std::make_unique<tSerChild>(3, "three"));
        // Pick points at the object the list holds, so the repeat rule sees one object under two
        // members.
        tree.m_pick = two;
    }
};

// Golden text with enumerations by name and non-ASCII escaped. Big keeps all its digits, which a
// double could not hold, Stamp is null while When has a value, and the option set is one bracketed
// text. Only published members appear, so Secret is absent.
const std::string kScalarsEscaped =
    R"({"Count":0,"Big":9007199254740993,"Ratio":0.1,"On":false,"Name":"",)"
    R"("Title":"Caf\u00E9 \"x\"","Letter":"k","Stamp":null,"When":"2024-02-29T12:00:00.000Z",)"
    R"("Tint":4279246896,"Level":"xError","Options":"[opA,opC]","Lines":["a","b c"],"Extra":7,)"
    R"("Where":null,"Small":1,"Fixed":3})";

TEST(SerializerWrite, ScalarsGolden) {
    tSerScalars scalars;
    // The second argument writes enumerations by name (xError) when true and by ordinal when
    // false, as the next test shows.
    TJsonSerializer sz(slPublishedProperty, true);
    EXPECT_EQ(sz.ObjectToJson(&scalars, false), kScalarsEscaped);
    // GetO().JS keeps the text of the last write, so it must equal what the call returned.
    EXPECT_EQ(sz.GetO().JS, kScalarsEscaped);
    std::string plain = kScalarsEscaped;
    plain.replace(plain.find("\\u00E9"), 6, "\xC3\xA9");
    EXPECT_EQ(sz.ObjectToJsonString(&scalars, false), plain);
    // Indented output uses CRLF line ends and four spaces per level, puts a space after each colon
    // and writes each array element on its own line.
    EXPECT_EQ(sz.ObjectToJson(&scalars, true),
              "{\r\n"
              "    \"Count\": 0,\r\n"
              "    \"Big\": 9007199254740993,\r\n"
              "    \"Ratio\": 0.1,\r\n"
              "    \"On\": false,\r\n"
              "    \"Name\": \"\",\r\n"
              "    \"Title\": \"Caf\\u00E9 \\\"x\\\"\",\r\n"
              "    \"Letter\": \"k\",\r\n"
              "    \"Stamp\": null,\r\n"
              "    \"When\": \"2024-02-29T12:00:00.000Z\",\r\n"
              "    \"Tint\": 4279246896,\r\n"
              "    \"Level\": \"xError\",\r\n"
              "    \"Options\": \"[opA,opC]\",\r\n"
              "    \"Lines\": [\r\n"
              "        \"a\",\r\n"
              "        \"b c\"\r\n"
              "    ],\r\n"
              "    \"Extra\": 7,\r\n"
              "    \"Where\": null,\r\n"
              "    \"Small\": 1,\r\n"
              "    \"Fixed\": 3\r\n"
              "}");
}

TEST(SerializerWrite, EnumerationsAsOrdinalsAndThePublicLevel) {
    tSerScalars scalars;
    // With false the same Level member comes out as its ordinal, 1, rather than its name.
    TJsonSerializer ordinals(slPublishedProperty, false);
    EXPECT_NE(ordinals.ObjectToJson(&scalars, false).find(R"("Level":1,)"), std::string::npos);
    // The public level adds Secret, written between Small and Fixed.
    TJsonSerializer all(slPublicProperty, true);
    EXPECT_NE(all.ObjectToJson(&scalars, false).find(R"("Small":1,"Secret":5,"Fixed":3})"),
              std::string::npos);
}

TEST(SerializerWrite, ObjectsAndListsGolden) {
    Fixture f;
    TJsonSerializer sz(slPublishedProperty, true);
    // Missing holds nothing and Again repeats First: both left out. Pick is written where it
    // first appears, so its list item is null; the empty slot is skipped.
    const std::string expected =
        R"({"First":{"Value":1,"Label":"one","Flag":false},)"
        R"("Pick":{"Value":2,"Label":"two","Flag":false},)"
        R"("Items":[null,{"Value":3,"Label":"three","Flag":false}],"Tags":["x","y"]})";
    // All text here is ASCII, so the escaping and the raw writer give the same golden.
    EXPECT_EQ(sz.ObjectToJson(&f.tree, false), expected);
    EXPECT_EQ(sz.ObjectToJsonString(&f.tree, false), expected);
    EXPECT_EQ(sz.ObjectToJson(&f.tree, true),
              "{\r\n"
              "    \"First\": {\r\n"
              "        \"Value\": 1,\r\n"
              "        \"Label\": \"one\",\r\n"
              "        \"Flag\": false\r\n"
              "    },\r\n"
              "    \"Pick\": {\r\n"
              "        \"Value\": 2,\r\n"
              "        \"Label\": \"two\",\r\n"
              "        \"Flag\": false\r\n"
              "    },\r\n"
              "    \"Items\": [\r\n"
              "        null,\r\n"
              "        {\r\n"
              "            \"Value\": 3,\r\n"
              "            \"Label\": \"three\",\r\n"
              "            \"Flag\": false\r\n"
              "        }\r\n"
              "    ],\r\n"
              "    \"Tags\": [\r\n"
              "        \"x\",\r\n"
              "        \"y\"\r\n"
              "    ]\r\n"
              "}");
    // A list object at the top is an array.
    EXPECT_EQ(sz.ObjectToJson(f.tree.m_items, false),
              R"([{"Value":2,"Label":"two","Flag":false},)"
              R"({"Value":3,"Label":"three","Flag":false}])");
}

TEST(SerializerWrite, WithoutTheRepeatRuleEveryReferenceIsWritten) {
    Fixture f;
    TJsonSerializer sz(slPublishedProperty, true);
    // With Unique off, Again writes First's object again and the list writes child 2 in full
    // instead of null; the empty slot is still skipped.
    sz.GetO().Unique = false;
    EXPECT_EQ(sz.ObjectToJson(&f.tree, false),
              R"({"First":{"Value":1,"Label":"one","Flag":false},)"
              R"("Again":{"Value":1,"Label":"one","Flag":false},)"
              R"("Pick":{"Value":2,"Label":"two","Flag":false},)"
              R"("Items":[{"Value":2,"Label":"two","Flag":false},)"
              R"({"Value":3,"Label":"three","Flag":false}],"Tags":["x","y"]})");
}

TEST(SerializerWrite, ACycleEndsWithAnErrorOrIsLeftOut) {
    tSerTree tree;
    tree.m_self = &tree;
    TJsonSerializer sz(slPublishedProperty, true);
    // With the repeat rule on, the self reference counts as already written, so Self is left out
    // and no error arises.
    EXPECT_EQ(sz.ObjectToJson(&tree, false).find("Self"), std::string::npos);
    sz.GetO().Unique = false;
    try {
        // Without the rule the writer reaches the same object again and must throw; getting to the
        // next line means it returned instead.
        sz.ObjectToJson(&tree, false);
        FAIL() << "no error";
    } catch (const EJsonSerializeError& e) {
        // The message names the member path and the class of the object that holds itself.
        EXPECT_STREQ(e.what(),
                     "Serialize Error -> Object (cyclic reference at Self: an object of class "
                     "\"tSerTree\" holds itself)");
    }
}

TEST(SerializerWrite, AttributesAndExclusions) {
    tSerAttrs attrs;
    TJsonSerializer sz(slPublishedProperty, true);
    // The member's attribute comes out as a #Comment#->Port entry just before Port, and the member
    // named host keeps its lowercase name.
    EXPECT_EQ(sz.ObjectToJson(&attrs, false),
              R"({"#Comment#->Port":"the device's port","Port":4747,"host":"h"})");
    // Exclusion by name ignores case: HOST removes host, while Port and its comment stay.
    sz.GetO().ExProps.add("HOST");
    EXPECT_EQ(sz.ObjectToJson(&attrs, false),
              R"({"#Comment#->Port":"the device's port","Port":4747})");

    Fixture f;
    TJsonSerializer classes(slPublishedProperty, true);
    // Excluding the class by an upper-case name drops First and Pick. With Pick gone, child 2 is
    // no longer written before the list, so Items now holds it in full instead of null.
    classes.GetO().ExClasses.add("TSERCHILD");
    EXPECT_EQ(classes.ObjectToJson(&f.tree, false),
              R"({"Items":[{"Value":2,"Label":"two","Flag":false},)"
              R"({"Value":3,"Label":"three","Flag":false}],"Tags":["x","y"]})");
}

TEST(SerializerWrite, AFailingMemberIsLeftOutOrWrittenAsAnError) {
    tSerScalars scalars;
    scalars.m_when = TDateTime(1e7);  // past year 9999: no date-time text
    TJsonSerializer sz(slPublishedProperty, true);
    // LogErrors records a failed member in GetO().Log and leaves it out of the output.
    sz.GetO().LogErrors = true;
    EXPECT_EQ(sz.ObjectToJson(&scalars, false).find("When"), std::string::npos);
    // The entry names the class and the member, with two spaces between them.
    EXPECT_EQ(sz.GetO().Log, (std::vector<std::string>{"***ERROR*** tSerScalars:  When"}));
    // IncErrors keeps the member and writes the fixed text Serial error as its value.
    sz.GetO().IncErrors = true;
    EXPECT_NE(sz.ObjectToJson(&scalars, false).find(R"("When":"Serial error")"), std::string::npos);
}

TEST(SerializerWrite, InfoLog) {
    tSerChild child(4, "c");
    TJsonSerializer sz(slPublishedProperty, true);
    // LogInfo logs the object's class once, then in member order a Checking line, the path the
    // write stands at and a Writing line for each member.
    sz.GetO().LogInfo = true;
    sz.ObjectToJson(&child, false);
    EXPECT_EQ(sz.GetO().Log, (std::vector<std::string>{
                                 "***** Object **** tSerChild", "**** Checking: Value",
                                 "**** CurTail: .Value", "Writing: Value", "**** Checking: Label",
                                 "**** CurTail: .Label", "Writing: Label", "**** Checking: Flag",
                                 "**** CurTail: .Flag", "Writing: Flag"}));
}

// Events are never written; a plain list is the array of its objects, each as the object it
// is (an empty slot skipped); a quote inside a text is escaped.
TEST(SerializerWrite, EventsPlainListsAndQuotesGolden) {
    tSerPanel panel;
    // Gives the event a handler, so the expected text shows that even a set event is not written.
    panel.m_onClick = {&panel, "ButtonClick"};
    panel.m_text = "\"Hello\" she said";
    panel.m_parts.append(std::make_unique<tSerChild>(1, "one"));
    panel.m_parts.append(nullptr);
    // A tSerAttrs element inside the plain list is written with its attribute comment, just as at
    // the top.
    panel.m_parts.append(std::make_unique<tSerAttrs>());
    const std::string expected =
        R"({"Width":10,"Text":"\"Hello\" she said","Parts":[{"Value":1,"Label":"one","Flag":false},)"
        R"({"#Comment#->Port":"the device's port","Port":4747,"host":"h"}]})";
    TJsonSerializer sz(slPublishedProperty, true);
    EXPECT_EQ(sz.ObjectToJson(&panel, false), expected);
    // ASCII only, so the raw writer matches as well.
    EXPECT_EQ(sz.ObjectToJsonString(&panel, false), expected);
    // Without a handler the event is not written either.
    panel.m_onClick = {};
    EXPECT_EQ(sz.ObjectToJson(&panel, false), expected);
    // The check of the event is still logged; its value is never read.
    sz.GetO().LogInfo = true;
    sz.ObjectToJson(&panel, false);
    const auto& log = sz.GetO().Log;
    // Checking: onClick appears but Writing: onClick does not, so the event is looked at and then
    // passed over.
    EXPECT_NE(std::find(log.begin(), log.end(), "**** Checking: onClick"), log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), "Writing: onClick"), log.end());
}

// The path in the log and in the messages is where the write stands, and it costs the depth of
// the write: after 20,000 objects it is as long as after the first.
TEST(SerializerWrite, ThePathIsWhereTheWriteStands) {
    constexpr int kCount = 20000;
    tSerMany many;
    // add() with no arguments appends a default child, which writes as Value 1 and Label c, as the
    // starts_with check shows.
    for (int i = 0; i < kCount; ++i) many.m_items->add();
    TJsonSerializer sz(slPublishedProperty, true);
    sz.GetO().LogInfo = true;
    const std::string json = sz.ObjectToJson(&many, false);
    EXPECT_TRUE(json.starts_with(R"({"Items":[{"Child":{"Value":1,"Label":"c","Flag":false}},)"));
    const auto& log = sz.GetO().Log;
    std::size_t longest = 0;
    for (const std::string& line : log) longest = std::max(longest, line.size());
    // The bound is the last item's longest path; a path that grew with every item written would
    // pass it long before item 19999.
    EXPECT_LE(longest, std::string("**** CurTail: Items[19999].Child.Label").size());
    EXPECT_NE(std::find(log.begin(), log.end(), "**** CurTail: Items[19999].Child.Value"),
              log.end());
    // The first item's path also appears, so each path carries its own item index.
    EXPECT_NE(std::find(log.begin(), log.end(), "**** CurTail: Items[0].Child"), log.end());
}

TEST(SerializerWrite, ValuesByTheirOwnType) {
    TJsonSerializer sz(slPublishedProperty, true);
    // ValueToJson escapes non-ASCII text as member values are escaped, while ValueToJsonString
    // leaves the bytes raw.
    EXPECT_EQ(sz.ValueToJson(kq::refl::Value(std::string("\xC3\xA9")), false), R"("\u00E9")");
    EXPECT_EQ(sz.ValueToJsonString(kq::refl::Value(std::string("\xC3\xA9")), false),
              "\"\xC3\xA9\"");
    EXPECT_EQ(sz.ValueToJson(kq::refl::Value(std::int64_t{-3}), false), "-3");
    EXPECT_EQ(sz.ValueToJson(kq::refl::Value(2.5), false), "2.5");
    // A default TDateTime writes null, as Stamp does in the golden.
    EXPECT_EQ(sz.ValueToJson(kq::refl::Value(TDateTime()), false), "null");
    // A bare array is indented with the same CRLF and four-space layout as members.
    EXPECT_EQ(sz.ValueToJson(kq::refl::Value(std::vector<std::string>{"a"}), true),
              "[\r\n    \"a\"\r\n]");
    // A null object pointer inside a Value and a null object passed directly both give the text
    // null.
    EXPECT_EQ(sz.ValueToJson(kq::refl::Value(static_cast<QObject*>(nullptr)), false), "null");
    EXPECT_EQ(sz.ObjectToJson(nullptr, false), "null");
}

TEST(SerializerWrite, NumbersIgnoreTheLocale) {
    // A locale with a decimal comma, where the machine has one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    tSerScalars scalars;
    scalars.m_ratio = 1234.5;
    TJsonSerializer sz(slPublishedProperty, true);
    // 1234.5 must keep a dot and no digit grouping, whatever LC_NUMERIC says.
    EXPECT_NE(sz.ObjectToJson(&scalars, false).find(R"("Ratio":1234.5,)"), std::string::npos);
    // Resets LC_NUMERIC to C so later tests in the process run under the default.
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
