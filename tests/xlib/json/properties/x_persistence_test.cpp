// The property road: published properties to JSON and back through XPersistence.
#include "xlib/json/properties/x_persistence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/reflection/class_registry.h"
#include "x_test_classes.h"
#include "xlib/json/properties/x_reader.h"
#include "xlib/json/properties/x_writer.h"

using kq::json::XJSONError;

namespace {

// Registering makes these classes creatable by name for list items. tXNoCtor and tXOther are
// registered so the registry can answer "not supported" and "does not inherit" instead of "not
// found".
void RegisterClasses() {
    kq::refl::classRegistry().add<tXPart>();
    kq::refl::classRegistry().add<tXPartEx>();
    kq::refl::classRegistry().add<tXNoCtor>();
    kq::refl::classRegistry().add<tXOther>();
}

// Mode 1 with no paths writes every property. An empty classType writes no class-type member; a
// name such as "$type" puts one first in each object.
std::string Write(QObject* object, const std::string& classType = "") {
    XPersistence run;
    run.ClassTypeVariable = classType;
    std::string text;
    run.AMSaveSettingsToStream(object, 1, {}, false, false, false, true, text);
    return text;
}

// Reads `json` into `object` with trace on; answers the trace lines.
std::vector<std::string> Read(QObject* object, const std::string& json,
                              const std::string& classType = "") {
    XPersistence run;
    run.ClassTypeVariable = classType;
    // Mode 1 with no paths, so every member is considered. The answer is the read's trace.
    return run.AMLoadSettingsFromStream(object, 1, {}, true, false, false, true, json);
}

// Used as the failure message, so the whole trace shows when an expectation fails.
std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Lines of the trace that report failures.
std::vector<std::string> Failures(const std::vector<std::string>& lines) {
    // `rfind(x, 0) == 0` is a prefix test. Per the expected texts, "FAIL " lines come from
    // readproperty (a whole member) and "SET FAIL " lines from readpropinfovalue (one value).
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (line.rfind("FAIL ", 0) == 0 || line.rfind("SET FAIL ", 0) == 0) out.push_back(line);
    }
    return out;
}

// SetUpTestSuite runs once before the suite, so every test, including the damaged-text one below,
// finds the classes registered.
class XPersistenceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterClasses(); }
};

// Output for a default tXAll. Members sort alphabetically ignoring letter case (host after Extra,
// name before Net). A zero colour is "gcNull", an absent object is "", and variant and unknown
// kinds are null.
constexpr const char* kDefaultJson =
    R"({"AOG":"","Big":0,"Count":0,"EnablePolling":true,"Extra":null,"host":"kqz",)"
    R"("LastCheck":0,"Letter":"k","Lines":[],"Mode":0,"name":"",)"
    R"("Net":{"host":"localhost","port":4747},"Options":0,"Parts":[],"PollMS":500,"Ratio":0,)"
    R"("Short":0,"Spare":"","Tint":"gcNull","Where":null})";

TEST_F(XPersistenceTest, WritesEveryPublishedPropertyInSettingsFileOrder) {
    tXAll all;
    EXPECT_EQ(Write(&all), kDefaultJson);
}

// Each kind's written form is checked alone with find, so member order does not matter here.
TEST_F(XPersistenceTest, WritesValuesByKind) {
    tXAll all;
    // The int64 minimum comes out as exact digits, with no loss through floating point.
    all.m_big = std::numeric_limits<qint64>::min();
    // 4000000000 is above the int32 range and is still written as an unsigned value.
    all.m_count = 4000000000u;
    all.m_ratio = 0.1;
    all.m_lastCheck = TDateTime(45000.25);
    // The 0x80 alpha byte is dropped: the text is "#FF8000".
    all.m_tint = TAlphaColor(0x80FF8000u);
    all.m_name = QString::fromUtf8("caf\xC3\xA9 \"q\"");
    all.m_letter = QChar(0xE9);
    all.m_enablePolling = false;
    all.m_mode = tXAll::mdFast;
    all.m_options = tXAll::opA | tXAll::opC;
    all.m_lines = {"a", "b\\c"};
    // A null item is written as {}. The tXPartEx item adds "Extra":false ahead of the base
    // members.
    all.m_parts.add()->m_value = 1;
    all.m_parts.append(nullptr);
    all.m_parts.add(std::make_unique<tXPartEx>())->m_name = "x";
    const std::string json = Write(&all);
    for (const char* member :
         {R"("Big":-9223372036854775808)", R"("Count":4000000000)", R"("Ratio":0.1)",
          R"("LastCheck":45000.25)", R"("Tint":"#FF8000")", R"("name":"caf\u00E9 \u0022q\u0022")",
          R"("Letter":"\u00E9")", R"("EnablePolling":false)", R"("Mode":2)", R"("Options":5)",
          R"("Lines":["a","b\u005Cc"])",
          R"("Parts":[{"name":"part","Value":1},{},{"Extra":false,"name":"x","Value":7}])"}) {
        EXPECT_NE(json.find(member), std::string::npos) << member << " in " << json;
    }
}

// NaN and negative infinity both give null, since JSON has no literal for either.
TEST_F(XPersistenceTest, NotANumberIsWrittenAsNull) {
    tXAll all;
    all.m_ratio = std::nan("");
    EXPECT_NE(Write(&all).find(R"("Ratio":null)"), std::string::npos);
    all.m_ratio = -std::numeric_limits<double>::infinity();
    EXPECT_NE(Write(&all).find(R"("Ratio":null)"), std::string::npos);
}

// Only an all-zero value is "gcNull". 0xFF000000 gives "#000000", and a zero alpha over non-zero
// RGB still writes the RGB.
TEST_F(XPersistenceTest, ColoursDropAlphaAndUseUpperCaseDigits) {
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {{0u, "gcNull"},
                                                                      {0xFF000000u, "#000000"},
                                                                      {0x80FF8000u, "#FF8000"},
                                                                      {0x00ABCDEFu, "#ABCDEF"}};
    for (const auto& [argb, text] : cases) {
        tXAll all;
        all.m_tint = TAlphaColor(argb);
        EXPECT_NE(Write(&all).find("\"Tint\":\"" + text + "\""), std::string::npos) << text;
    }
}

// A null top object gives the JSON literal null, not {}.
TEST_F(XPersistenceTest, NullTopObjectWritesNull) {
    EXPECT_EQ(Write(nullptr), "null");
}

TEST_F(XPersistenceTest, ClassTypeMemberComesFirstInEveryObject) {
    tXAll all;
    all.m_parts.add();
    const std::string json = Write(&all, "$type");
    // Prefix check: the class-type member precedes AOG, the first property.
    EXPECT_EQ(json.rfind(R"({"$type":"tXAll","AOG":"")", 0), 0u) << json;
    // Nested objects and list items each carry their own class name first.
    EXPECT_NE(json.find(R"("Net":{"$type":"tXNested","host")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("Parts":[{"$type":"tXPart","name")"), std::string::npos) << json;
}

// Writes a heavily filled object, reads it into a fresh one, and compares field by field and then
// by a second write.
TEST_F(XPersistenceTest, ReadsBackWhatWasWritten) {
    tXAll all;
    all.m_pollMS = -12;
    all.m_big = std::numeric_limits<qint64>::max();
    all.m_short = -32768;
    all.m_count = 4000000000u;
    all.m_ratio = 1.0 / 3.0;
    all.m_lastCheck = TDateTime(45000.5);
    all.m_tint = TAlphaColor(0xFF123456u);
    // Text with a character beyond the basic plane, control characters, a quote, a backslash and
    // DEL must survive the round trip unchanged.
    all.m_name = QString::fromUtf8("\xF0\x9F\x98\x80 \x01 \"\\ \x7F");
    all.m_host = "h\xC3\xA9";
    all.m_letter = QChar(u'Z');
    all.m_enablePolling = false;
    all.m_mode = tXAll::mdSlow;
    all.m_options = tXAll::opB | tXAll::opC;
    all.m_lines = {"one", "", "three"};
    all.m_net.m_host = "device";
    all.m_net.m_port = 1;
    all.m_parts.add()->m_name = "first";
    // Cast to reach m_extra, which only the subclass has.
    auto* ex = static_cast<tXPartEx*>(all.m_parts.add(std::make_unique<tXPartEx>()));
    ex->m_extra = true;
    const std::string json = Write(&all);

    tXAll back;
    back.m_parts.add();  // replaced, not kept
    const auto trace = Read(&back, json);
    EXPECT_TRUE(Failures(trace).empty()) << Joined(trace);
    EXPECT_EQ(back.m_pollMS, -12);
    EXPECT_EQ(back.m_big, all.m_big);
    EXPECT_EQ(back.m_short, -32768);
    EXPECT_EQ(back.m_count, 4000000000u);
    // Compared within 1e-15, leaving room for the last digit of 1/3 through decimal text.
    EXPECT_NEAR(back.m_ratio, 1.0 / 3.0, 1e-15);
    EXPECT_EQ(back.m_lastCheck, all.m_lastCheck);
    EXPECT_EQ(back.m_tint, all.m_tint);
    EXPECT_EQ(back.m_name, all.m_name);
    EXPECT_EQ(back.m_host, all.m_host);
    EXPECT_EQ(back.m_letter, all.m_letter);
    EXPECT_EQ(back.m_enablePolling, false);
    EXPECT_EQ(back.m_mode, tXAll::mdSlow);
    EXPECT_EQ(back.m_options, all.m_options);
    EXPECT_EQ(back.m_lines, all.m_lines);
    EXPECT_EQ(back.m_net.m_host, "device");
    EXPECT_EQ(back.m_net.m_port, 1);
    // Without a class-type member every item is made as the list's item class.
    ASSERT_EQ(back.m_parts.count(), 2);
    EXPECT_EQ(back.m_parts.at(0)->m_name, "first");
    // The item written as tXPartEx comes back as plain tXPart, because no class-type member named
    // its class.
    EXPECT_STREQ(back.m_parts.at(1)->metaObject()->className(), "tXPart");
    std::string expected = json;
    // Removes `"Extra":true,`, which is 13 characters, since the tXPart made on reading has no
    // Extra.
    expected.erase(expected.find(R"("Extra":true,)"), 13);
    // Everything else writes out identically.
    EXPECT_EQ(Write(&back), expected);
}

// With "$type" on both sides, the item's class survives the round trip.
TEST_F(XPersistenceTest, ClassTypeMemberMakesItemsOfTheNamedClass) {
    tXAll all;
    all.m_parts.add(std::make_unique<tXPartEx>())->m_value = 3;
    const std::string json = Write(&all, "$type");
    tXAll back;
    const auto trace = Read(&back, json, "$type");
    EXPECT_TRUE(Failures(trace).empty()) << Joined(trace);
    ASSERT_EQ(back.m_parts.count(), 1);
    EXPECT_STREQ(back.m_parts.at(0)->metaObject()->className(), "tXPartEx");
    EXPECT_EQ(back.m_parts.at(0)->m_value, 3);
}

// One member snippet read into a fresh object: what changes, and what the trace reports.
struct ReadCase {
    const char* what;
    std::string json;
    std::function<void(const tXAll&)> check;
    std::vector<std::string> failures;  // exact failure lines; empty: none
};

// Every case starts from a fresh object whose list holds one item named "old".
void Unchanged(const tXAll& a) {
    // Compares by writing both objects, so any changed member shows as a text difference. The cast
    // is needed because Write takes a non-const pointer.
    tXAll fresh;
    fresh.m_parts.add()->m_name = "old";
    EXPECT_EQ(Write(const_cast<tXAll*>(&a)), Write(&fresh));
}

// Each snippet is read into a fresh tXAll holding one "old" item. Out-of-range cases include Short
// 40000 above 32767, Count -1 below zero, PollMS one past the int32 maximum, and Options 8, a bit
// outside the set.
TEST_F(XPersistenceTest, ReaderTable) {
    const std::vector<ReadCase> cases = {
        {"names ignore letter case",
         R"({"POLLMS":9,"HOST":"h","enablepolling":false})",
         [](const tXAll& a) {
             EXPECT_EQ(a.m_pollMS, 9);
             EXPECT_EQ(a.m_host, "h");
             EXPECT_FALSE(a.m_enablePolling);
         },
         {}},
        {"numbers from strings and integral numbers",
         R"({"PollMS":"600","port":1,"Big":"-9223372036854775808","Ratio":"0.5","Short":12.0})",
         [](const tXAll& a) {
             // Numbers given as strings are parsed, the int64 minimum exactly. 12.0 is accepted
             // for a short integer because it has no fraction.
             EXPECT_EQ(a.m_pollMS, 600);
             EXPECT_EQ(a.m_big, std::numeric_limits<qint64>::min());
             EXPECT_EQ(a.m_ratio, 0.5);
             EXPECT_EQ(a.m_short, 12);
         },
         {}},
        {"a number for a text",
         R"({"name":12,"host":1.5})",
         [](const tXAll& a) {
             // Numbers for text properties become their written form: 12 gives "12" and 1.5 gives
             // "1.5".
             EXPECT_EQ(a.m_name, "12");
             EXPECT_EQ(a.m_host, "1.5");
         },
         {}},
        {"unknown members of any shape are skipped",
         R"({"other":[1,{"a":[]}],"nope":{"PollMS":1},"PollMS":2,"z":null})",
         [](const tXAll& a) { EXPECT_EQ(a.m_pollMS, 2); },
         {}},
        {"the later of two members wins",
         R"({"PollMS":1,"pollms":2})",
         [](const tXAll& a) { EXPECT_EQ(a.m_pollMS, 2); },
         {}},
        {"null leaves scalars, objects and lists as they are",
         R"({"PollMS":null,"Net":null,"Parts":null,"Lines":null,"Spare":null})",
         Unchanged,
         {}},
        {"read-only members are read and ignored", R"({"AOG":"x","fn":"y"})", Unchanged, {}},
        {"keywords in any case",
         R"({"EnablePolling":FALSE,"PollMS":NULL})",
         [](const tXAll& a) { EXPECT_FALSE(a.m_enablePolling); },
         {}},
        {"a wrong kind skips that value only",
         R"({"host":"a","PollMS":"fast","EnablePolling":"false","Mode":[1],"port":5,"name":"b"})",
         [](const tXAll& a) {
             // PollMS and EnablePolling keep their defaults, and "name" after three failures is
             // still read. "port" is unknown at top level and is skipped silently.
             EXPECT_EQ(a.m_host, "a");
             EXPECT_EQ(a.m_pollMS, 500);
             EXPECT_TRUE(a.m_enablePolling);
             EXPECT_EQ(a.m_name, "b");
         },
         {"SET FAIL PollMS<tkInteger> ('fast' is not a valid floating point value)  "
          "xreader.readpropinfovalue",
          "SET FAIL EnablePolling<tkEnumeration> (Invalid Json parser state. Expected state: 5 )  "
          "xreader.readpropinfovalue",
          "SET FAIL Mode<tkEnumeration> (Invalid Json parser state. Expected state: 11 )  "
          "xreader.readpropinfovalue"}},
        {"a fraction for an integer fails",
         R"({"PollMS":500.5,"Ratio":2})",
         [](const tXAll& a) {
             // 500.5 fails for an integer and leaves 500, while an integer 2 is taken for a float
             // as 2.0.
             EXPECT_EQ(a.m_pollMS, 500);
             EXPECT_EQ(a.m_ratio, 2.0);
         },
         {"SET FAIL PollMS<tkInteger> (Invalid Json parser state. Expected state: 11 )  "
          "xreader.readpropinfovalue"}},
        {"integers are range-checked",
         R"({"Short":40000,"Count":-1,"PollMS":2147483648})",
         Unchanged,
         {"SET FAIL Short<tkInteger> (out of range)  xreader.readpropinfovalue",
          "SET FAIL Count<tkInteger> (out of range)  xreader.readpropinfovalue",
          "SET FAIL PollMS<tkInteger> (out of range)  xreader.readpropinfovalue"}},
        {"enumerations and sets out of range fail",
         R"({"Mode":3,"Options":8,"Letter":"ab"})",
         Unchanged,
         {"SET FAIL Mode<tkEnumeration> (out of range)  xreader.readpropinfovalue",
          "SET FAIL Options<tkSet> (out of range)  xreader.readpropinfovalue",
          "SET FAIL Letter<tkWChar> (out of range)  xreader.readpropinfovalue"}},
        {"colours in either case; other texts fail",
         R"({"Tint":"#ff8000"})",
         [](const tXAll& a) { EXPECT_EQ(a.m_tint, TAlphaColor(0xFFFF8000u)); },
         {}},
        {"gcNull is no colour",
         R"({"Tint":"#00FF00","Tint":"gcNull"})",
         [](const tXAll& a) { EXPECT_EQ(a.m_tint, TAlphaColor(0)); },
         {}},
        {"a colour that is not #RRGGBB fails",
         R"({"Tint":"#FF80"})",
         Unchanged,
         {"SET FAIL Tint<tkInteger> ('#FF80' is not a valid colour)  xreader.readpropinfovalue"}},
        {"a failure inside a nested object skips to its end",
         R"({"Net":{"port":"x","host":"in","PollMS":1},"PollMS":3})",
         [](const tXAll& a) {
             // port keeps 4747 after its failure, host after it is still read, and the inner
             // PollMS, unknown to Net, never reaches the outer one.
             EXPECT_EQ(a.m_net.m_host, "in");
             EXPECT_EQ(a.m_net.m_port, 4747);
             EXPECT_EQ(a.m_pollMS, 3);
         },
         {"SET FAIL port<tkInteger> ('x' is not a valid floating point value)  "
          "xreader.readpropinfovalue"}},
        {"a nested value of the wrong shape fails alone",
         R"({"Net":[{"host":"no"}],"Parts":{"name":"x"},"Lines":[1,{"a":1}],"name":"after"})",
         [](const tXAll& a) {
             // A value of the wrong shape fails that whole member. Net keeps "localhost", Lines
             // stays empty, and "name" after all three is read.
             EXPECT_EQ(a.m_net.m_host, "localhost");
             EXPECT_EQ(a.m_name, "after");
             EXPECT_TRUE(a.m_lines.isEmpty());
         },
         {"FAIL Net (Invalid Json parser state. Expected state: 1 )  xreader.readproperty",
          "FAIL Parts (Invalid Json parser state. Expected state: 3 )  xreader.readproperty",
          "FAIL Lines (Invalid Json parser state. Expected state: 8 )  xreader.readproperty"}},
        {"lists are emptied and refilled with constructor defaults",
         R"({"Parts":[{"Value":1},null,{"NAME":"b"}],"Lines":["x",null,2]})",
         [](const tXAll& a) {
             // The "old" item is gone. The null item is dropped, and unset members keep
             // constructor defaults: name "part", Value 7.
             ASSERT_EQ(a.m_parts.count(), 2);
             EXPECT_EQ(a.m_parts.at(0)->m_value, 1);
             EXPECT_EQ(a.m_parts.at(0)->m_name, "part");
             EXPECT_EQ(a.m_parts.at(1)->m_name, "b");
             EXPECT_EQ(a.m_parts.at(1)->m_value, 7);
             // In Lines the null is dropped and the number 2 becomes "2".
             EXPECT_EQ(a.m_lines, QStringList({"x", "2"}));
         },
         {}},
        {"a failure inside a list item skips that item's value only",
         R"({"Parts":[{"Value":"v","name":"n"},{"Value":2}],"PollMS":4})",
         [](const tXAll& a) {
             // The bad Value leaves 7 but "name" after it is read. The second item and the outer
             // PollMS follow normally.
             ASSERT_EQ(a.m_parts.count(), 2);
             EXPECT_EQ(a.m_parts.at(0)->m_value, 7);
             EXPECT_EQ(a.m_parts.at(0)->m_name, "n");
             EXPECT_EQ(a.m_parts.at(1)->m_value, 2);
             EXPECT_EQ(a.m_pollMS, 4);
         },
         {"SET FAIL Value<tkInteger> ('v' is not a valid floating point value)  "
          "xreader.readpropinfovalue"}},
        {"an empty array empties the list",
         R"({"Parts":[]})",
         [](const tXAll& a) { EXPECT_EQ(a.m_parts.count(), 0); },
         {}},
        {"a missing object takes its name as text",
         R"({"Spare":"someone","PollMS":1})",
         [](const tXAll& a) {
             // No object is named "someone": Spare stays null, no failure is reported and reading
             // goes on.
             EXPECT_EQ(a.m_spare, nullptr);
             EXPECT_EQ(a.m_pollMS, 1);
         },
         {}},
        {"variant and other kinds take null only",
         R"({"Extra":1,"Where":{"x":1},"PollMS":8})",
         [](const tXAll& a) { EXPECT_EQ(a.m_pollMS, 8); },
         {"SET FAIL Extra<tkVariant> (Invalid Json parser state. Expected state: 7 )  "
          "xreader.readpropinfovalue",
          "SET FAIL Where<tkUnknown> (Invalid Json parser state. Expected state: 7 )  "
          "xreader.readpropinfovalue"}},
        {"escapes inside names and texts",
         R"({"Poll\u004DS":5,"name":"a\"b\u00e9"})",
         [](const tXAll& a) {
             EXPECT_EQ(a.m_pollMS, 5);
             EXPECT_EQ(a.m_name, QString::fromUtf8("a\"b\xC3\xA9"));
         },
         {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        tXAll all;
        // Same baseline as Unchanged, so its comparison holds for the cases that use it.
        all.m_parts.add()->m_name = "old";
        const auto trace = Read(&all, c.json);
        c.check(all);
        EXPECT_EQ(Failures(trace), c.failures) << Joined(trace);
    }
}

TEST_F(XPersistenceTest, ListItemsAreMadeByClassNameThroughTheRegistry) {
    struct Case {
        const char* typeName;
        std::string failure;  // empty: made
    };
    const std::vector<Case> cases = {
        {"tXPartEx", ""},
        {"TXPARTEX", ""},  // the registry ignores ASCII letter case
        {"tXUnknown", R"(Type "tXUnknown" not found)"},
        {"tXOther", R"(Type "tXOther" does not inherit from tXPart)"},
        {"tXNoCtor", R"(Type "tXNoCtor" not supported)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeName);
        tXAll all;
        all.m_parts.add()->m_name = "old";
        // One item whose class is the case's name, followed by PollMS to show reading continues
        // after a failed list.
        const std::string json = std::string(R"({"$type":"tXAll","Parts":[{"$type":")") +
                                 c.typeName + R"(","Value":1}],"PollMS":1})";
        // Read with "$type", so each item is made through the registry under its named class.
        const auto trace = Read(&all, json, "$type");
        EXPECT_EQ(all.m_pollMS, 1);
        if (c.failure.empty()) {
            EXPECT_TRUE(Failures(trace).empty()) << Joined(trace);
            ASSERT_EQ(all.m_parts.count(), 1);
            EXPECT_STREQ(all.m_parts.at(0)->metaObject()->className(), "tXPartEx");
        } else {
            // A class that cannot be made is a whole-member FAIL carrying the registry's text.
            EXPECT_EQ(Failures(trace), std::vector<std::string>{"FAIL Parts (" + c.failure +
                                                                ")  xreader.readproperty"});
            // The list keeps its items when the first new one cannot be made.
            ASSERT_EQ(all.m_parts.count(), 1);
            EXPECT_EQ(all.m_parts.at(0)->m_name, "old");
        }
    }
}

// The first new item is made, yet the second's failure leaves the list exactly as before the read
// rather than half filled.
TEST_F(XPersistenceTest, AnItemThatCannotBeMadeLeavesTheWholeListAsItWas) {
    tXAll all;
    all.m_parts.add()->m_name = "old";
    const auto trace = Read(&all,
                            R"({"$type":"tXAll","Parts":[{"$type":"tXPart","name":"new"},)"
                            R"({"$type":"tXUnknown","Value":1}],"PollMS":1})",
                            "$type");
    EXPECT_EQ(Failures(trace),
              std::vector<std::string>{
                  R"(FAIL Parts (Type "tXUnknown" not found)  xreader.readproperty)"});
    ASSERT_EQ(all.m_parts.count(), 1);
    EXPECT_EQ(all.m_parts.at(0)->m_name, "old");
    EXPECT_EQ(all.m_pollMS, 1);
}

// CreateObject returns an object for a registered subclass of the given meta-object. Otherwise it
// throws ETMSFNCReaderException with the exact texts checked below.
TEST_F(XPersistenceTest, CreateObjectAnswersTheRegistryTexts) {
    EXPECT_NE(XPersistence::CreateObject("tXPartEx", &tXPart::staticMetaObject), nullptr);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"tXUnknown", R"(Type "tXUnknown" not found)"},
        {"tXOther", R"(Type "tXOther" does not inherit from tXPart)"},
        {"tXNoCtor", R"(Type "tXNoCtor" not supported)"},
    };
    for (const auto& [name, text] : cases) {
        try {
            XPersistence::CreateObject(name, &tXPart::staticMetaObject);
            // Reached only when nothing was thrown.
            ADD_FAILURE() << name;
        } catch (const ETMSFNCReaderException& e) {
            EXPECT_EQ(e.what(), text);
        }
    }
}

// At top level a missing class-type member escapes the read as an exception. In a nested object it
// becomes a FAIL line and later members are still read.
TEST_F(XPersistenceTest, MissingClassTypeMemberFailsThatObject) {
    tXAll all;
    try {
        Read(&all, R"({"PollMS":1})", "$type");
        ADD_FAILURE() << "no error";
    } catch (const ETMSFNCReaderException& e) {
        EXPECT_STREQ(e.what(), R"("$type" property not found in Object descriptor.)");
    }
    // In a nested object only that member fails.
    const auto trace = Read(&all, R"({"$type":"tXAll","Net":{"port":1},"PollMS":2})", "$type");
    EXPECT_EQ(all.m_pollMS, 2);
    // Net's port keeps 4747 because the whole Net member failed.
    EXPECT_EQ(all.m_net.m_port, 4747);
    EXPECT_EQ(Failures(trace),
              std::vector<std::string>{R"(FAIL Net ("$type" property not found in Object )"
                                       R"(descriptor.)  xreader.readproperty)"});
}

// Malformed text throws XJSONError, but members applied before the damage stay applied.
TEST_F(XPersistenceTest, MalformedTextEndsTheReadKeepingEarlierMembers) {
    tXAll all;
    // The comma after 1 is missing. host and PollMS were already set when the error came.
    EXPECT_THROW(Read(&all, R"({"host":"new","PollMS":1 "port":2})"), XJSONError);
    EXPECT_EQ(all.m_host, "new");
    EXPECT_EQ(all.m_pollMS, 1);
    // A trailing comma, an empty text and an unterminated string each throw.
    EXPECT_THROW(Read(&all, R"({"Net":{"host":"x",}})"), XJSONError);
    EXPECT_THROW(Read(&all, ""), XJSONError);
    EXPECT_THROW(Read(&all, R"({"name":"open)"), XJSONError);
}

// FExcludeProperties drops a name on both write and read; "PORT" matches port ignoring letter
// case.
TEST_F(XPersistenceTest, ModeZeroSkipsExcludedNames) {
    tXNested net;
    XPersistence run;
    run.ClassTypeVariable.clear();
    run.FExcludeProperties = {"PORT"};
    std::string text;
    run.SaveSettingsToStream(&net, text);
    EXPECT_EQ(text, R"({"host":"localhost"})");
    run.LoadSettingsFromStream(&net, R"({"host":"a","port":1})");
    EXPECT_EQ(net.m_host, "a");
    EXPECT_EQ(net.m_port, 4747);
}

struct PathCase {
    int mode;
    std::vector<std::string> paths;
    std::string json;
};

TEST_F(XPersistenceTest, PathListsSelectWhatIsWrittenAndRead) {
    tXAll all;
    all.m_parts.add();
    all.m_parts.add();
    // A fresh XPersistence per call, so nothing recorded by one write reaches the next.
    auto written = [&](int mode, const std::vector<std::string>& paths) {
        XPersistence run;
        run.ClassTypeVariable.clear();
        std::string text;
        run.AMSaveSettingsToStream(&all, mode, paths, false, false, false, true, text);
        return text;
    };
    // Mode 1: listed paths are skipped, letter case ignored; "*" is literal there.
    EXPECT_EQ(written(1, {"ROOT.net.PORT",  "root.Parts.Value",   "root.AOG",    "root.big",
                          "root.Count",     "root.EnablePolling", "root.Extra",  "root.host",
                          "root.LastCheck", "root.Letter",        "root.Lines",  "root.Mode",
                          "root.name",      "root.Options",       "root.PollMS", "root.Ratio",
                          "root.Short",     "root.Spare",         "root.Tint",   "root.Where",
                          "root.n*"}),
              R"({"Net":{"host":"localhost"},"Parts":[{"name":"part"},{"name":"part"}]})");
    // Mode 2: only listed paths; the object member itself must be admitted.
    EXPECT_EQ(written(2, {"root.net.host"}), "{}");
    // Admitting root.Net lets its listed host through; "root.pollms" matches PollMS ignoring case.
    EXPECT_EQ(written(2, {"root.Net", "root.net.host", "root.pollms"}),
              R"({"Net":{"host":"localhost"},"PollMS":500})");
    // In mode 2 "root.n*" matches name and Net, and all of Net's members with it.
    // "root.Parts.Value" has no index, so it admits Value in every item.
    EXPECT_EQ(written(2, {"root.n*", "root.parts", "root.Parts.Value"}),
              R"({"name":"","Net":{"host":"localhost","port":4747},"Parts":[{"Value":7},)"
              R"({"Value":7}]})");
    // An empty entry stops the run before anything is written.
    EXPECT_THROW(written(2, {"root.Net", ""}), XJSONError);
    // Mode 0 ignores the list, even an empty entry, and writes everything starting with AOG.
    EXPECT_EQ(written(0, {""}).rfind(R"({"AOG":"",)", 0), 0u);  // mode 0 ignores the list

    // Reading takes the same paths.
    XPersistence run;
    run.ClassTypeVariable.clear();
    // Mode 2 read: unlisted PollMS keeps 500, "root.Net*" admits port, and items get only name, so
    // Value stays 7.
    run.AMLoadSettingsFromStream(&all, 2, {"root.Parts", "ROOT.PARTS.name", "root.Net*"}, false,
                                 false, false, true,
                                 R"({"PollMS":1,"Net":{"port":2},"Parts":[{"name":"a","Value":3},)"
                                 R"({"name":"b","Value":4}]})");
    EXPECT_EQ(all.m_pollMS, 500);
    EXPECT_EQ(all.m_net.m_port, 2);
    ASSERT_EQ(all.m_parts.count(), 2);
    EXPECT_EQ(all.m_parts.at(1)->m_name, "b");
    EXPECT_EQ(all.m_parts.at(1)->m_value, 7);
}

// Only the index segment is cut from an item's path, never a list name that begins like it.
TEST_F(XPersistenceTest, ItemPathsDropTheIndexSegmentOnly) {
    // Only a ".Item" segment followed by digits is cut, and only the first such one:
    // "root.L.Item12.Items.Item0.y" keeps its later Item0.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"root.L.Item3.x", "root.L.x"},
        {"root.Items.Item0.x", "root.Items.x"},
        {"root.L.Item12.Items.Item0.y", "root.L.Items.Item0.y"},
        {"root.Items", "root.Items"},
        {"root.L.ItemX.y", "root.L.ItemX.y"},
        {"root.L.Item.y", "root.L.Item.y"},
    };
    for (const auto& [path, tested] : cases) {
        // Writer and reader apply the same cut.
        EXPECT_EQ(XWriter::ChopIndex(path, ".Item"), tested) << path;
        EXPECT_EQ(XReader::ChopIndex(path, ".Item"), tested) << path;
    }

    // A list literally named Items checks that the list name itself is not taken for an index
    // segment.
    tXItemsHolder holder;
    holder.m_items.add()->m_value = 1;
    XPersistence save;
    save.ClassTypeVariable.clear();
    std::string text;
    save.AMSaveSettingsToStream(&holder, 1, {"root.Items.Value"}, false, false, false, true, text);
    EXPECT_EQ(text, R"({"Items":[{"name":"part"}]})");

    XPersistence load;
    load.ClassTypeVariable.clear();
    // An upper-case path still excludes Value on reading. Both items keep 7 though the text gives
    // 2 and 3.
    load.AMLoadSettingsFromStream(&holder, 1, {"ROOT.ITEMS.VALUE"}, false, false, false, true,
                                  R"({"Items":[{"name":"a","Value":2},{"Value":3}]})");
    ASSERT_EQ(holder.m_items.count(), 2);
    EXPECT_EQ(holder.m_items.at(0)->m_name, "a");
    EXPECT_EQ(holder.m_items.at(0)->m_value, 7);
    EXPECT_EQ(holder.m_items.at(1)->m_value, 7);
}

TEST_F(XPersistenceTest, TraceAndRecordedPaths) {
    tXNested net;
    XPersistence run;
    run.ClassTypeVariable.clear();
    std::string text;
    const auto trace =
        run.AMSaveSettingsToStream(&net, 1, {"root.port"}, true, false, false, true, text);
    // A header, then one block per property opened by an empty line. An excluded property shows
    // its reason before the writer lines and "Skipped" instead of "Writing".
    const std::vector<std::string> expected = {"MODE 1 (AM Ex Mode)",
                                               "Exclude Components TRUE",
                                               "Exclude Events TRUE",
                                               "",
                                               "PFN TO CHECK: root.host",
                                               "Full Name: \"root.host\"",
                                               "   Writer ffullname: root",
                                               "   pname: host",
                                               "   Writing host",
                                               "",
                                               "PFN TO CHECK: root.port",
                                               "Full Name: \"root.port\"",
                                               "   '{EXCLUDED}: ISin ExProps root.port',",
                                               "   Writer ffullname: root",
                                               "   pname: port",
                                               "   Skipped port"};
    EXPECT_EQ(trace, expected);
    // Fproplist records only the paths that were written.
    EXPECT_EQ(run.Fproplist.toStrings(), std::vector<std::string>{"root.host"});

    tXAll all;
    all.m_parts.add();
    XPersistence listRun;
    listRun.ClassTypeVariable.clear();
    text.clear();
    listRun.AMSaveSettingsToStream(&all, 2, {"root.Parts*"}, true, true, false, true, text);
    // The recorded paths include the list member and each item's members with the index segment
    // kept.
    EXPECT_EQ(listRun.Fproplist.toStrings(),
              (std::vector<std::string>{"root.Parts", "root.Parts.Item0.name",
                                        "root.Parts.Item0.Value"}));
    // logtext keeps the exclusion reasons for skipped properties, such as AOG missing from the
    // include list.
    EXPECT_TRUE(HasLine(listRun.logtext, "   '{EXCLUDED}: NOTin IncProps root.AOG',"));
    EXPECT_FALSE(HasLine(listRun.logtext, "   Writing Parts"));  // only skipped ones
}

}  // namespace

namespace {

// Damaged settings text must end in a value, a skip or an XJSONError: never a crash or a hang.
TEST_F(XPersistenceTest, DamagedTextNeverBreaksTheReader) {
    // Random edits to valid text; any outcome except XJSONError escaping the read fails the test.
    tXAll all;
    all.m_parts.add();
    all.m_lines = {"a", "b"};
    const std::string good = Write(&all, "$type");
    // A fixed seed makes all 3000 rounds identical on every run, so a failing round can be
    // reproduced.
    std::uint32_t state = 12345;
    auto next = [&state] {
        // A linear congruential step wraps modulo 2^32 through unsigned overflow. The shift drops
        // the low bits, which repeat with short periods.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    // JSON punctuation, backslash, space and characters that start numbers and keywords, so the
    // edits produce text that is nearly valid.
    const char kBytes[] = "{}[]\",:\\ 0aE-.nt";
    for (int round = 0; round < 3000; ++round) {
        std::string text = good;
        // One to four edits per round.
        const int edits = 1 + static_cast<int>(next() % 4);
        for (int e = 0; e < edits; ++e) {
            // The text is never empty here, because an emptied text is refilled, so the modulo
            // never divides by zero.
            const std::size_t at = next() % text.size();
            switch (next() % 3) {
                case 0:
                    // `sizeof - 1` leaves out the terminating NUL, so NUL is never inserted.
                    text[at] = kBytes[next() % (sizeof(kBytes) - 1)];
                    break;
                case 1:
                    // Erases up to eight characters; erase stops at the end of the string if fewer
                    // remain.
                    text.erase(at, 1 + next() % 8);
                    break;
                default:
                    text.insert(at, 1, kBytes[next() % (sizeof(kBytes) - 1)]);
                    break;
            }
            // Pushed, not assigned: GCC 12's -Wrestrict misfires on assigning a literal at -O3.
            if (text.empty()) text.push_back('{');
        }
        // A fresh target each round, so damage from one round cannot affect the next.
        tXAll target;
        try {
            // Odd rounds read with "$type", even rounds without. Only XJSONError is caught.
            Read(&target, text, (round % 2) ? "$type" : "");
        } catch (const XJSONError&) {
        }
    }
}

}  // namespace
