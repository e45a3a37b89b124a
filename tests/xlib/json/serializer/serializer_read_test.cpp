// The serializer road, reading: member matching, the conversion of each kind (with its exact
// messages), lists, new instances, nested messages and what a failure leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "serial_test_classes.h"
#include "xlib/json/serializer/x_json_serializer.h"

namespace {

// Reads `json` into `object`; answers the error message, empty when the read succeeded.
std::string Read(QObject& object, const std::string& json,
                 TSerializeLevel level = slPublishedProperty) {
    // Only EJsonDeserializeError is turned into a message; any other exception leaves the helper
    // and fails the test.
    TJsonSerializer sz(level, true);
    try {
        sz.JsonToObject(&object, json);
    } catch (const EJsonDeserializeError& e) {
        return e.what();
    }
    return {};
}

// The message nests the object's class, then the class and type name, then the conversion text.
std::string TypeError(const std::string& type, const std::string& message) {
    return "Deserialize error for object \"tSerScalars\" : Deserialize error type \"tSerScalars." +
           type + "\" : " + message;
}

struct ScalarCase {
    const char* json;
    // The check runs even when an error is expected, so it shows what a failed conversion leaves
    // in the member.
    std::function<bool(const tSerScalars&)> check;  // the state after the read
    std::string error;                              // empty: no error
};

// Member names match without regard to case, and a string may hold a number or a boolean. A number
// out of range of the member's C++ type is refused: 99999999999 is above the int maximum of
// 2147483647, and 70000 is above the short maximum of 32767. Big is beyond 2^53, so it must be
// read exactly from its text. A text property takes any scalar's text as written and sheds
// enclosing quotes. A refused value leaves the member at its earlier value.
TEST(SerializerRead, ConvertsEachKind) {
    const double kLeap = 45351.0;
    const std::vector<ScalarCase> cases = {
        {R"({"count":12})", [](auto& s) { return s.m_count == 12; }, ""},
        {R"({"Count":"12"})", [](auto& s) { return s.m_count == 12; }, ""},
        {R"({"Count":1.5})", [](auto& s) { return s.m_count == 0; },
         TypeError("Integer", "'1.5' is not a valid integer value")},
        {R"({"Count":null})", [](auto& s) { return s.m_count == 0; },
         TypeError("Integer", "'null' is not a valid integer value")},
        {R"({"Count":99999999999})", [](auto& s) { return s.m_count == 0; },
         TypeError("Integer", "'99999999999' is out of the range of int")},
        {R"({"Small":70000})", [](auto& s) { return s.m_small == 1; },
         TypeError("Integer", "'70000' is out of the range of short")},
        {R"({"Big":-9007199254740993})", [](auto& s) { return s.m_big == -9007199254740993LL; },
         ""},
        {R"({"On":true})", [](auto& s) { return s.m_on; }, ""},
        {R"({"On":"TRUE"})", [](auto& s) { return s.m_on; }, ""},
        {R"({"On":2})", [](auto& s) { return s.m_on; }, ""},
        {R"({"On":0})", [](auto& s) { return !s.m_on; }, ""},
        {R"({"On":"yes"})", [](auto& s) { return !s.m_on; },
         TypeError("Boolean", "'yes' is not a valid boolean value")},
        {R"({"On":null})", [](auto& s) { return !s.m_on; },
         TypeError("Boolean", "'null' is not a valid boolean value")},
        {R"({"Ratio":0.25})", [](auto& s) { return s.m_ratio == 0.25; }, ""},
        {R"({"Ratio":"1e3"})", [](auto& s) { return s.m_ratio == 1000; }, ""},
        {R"({"Ratio":"1,5"})", [](auto& s) { return s.m_ratio == 0.1; },
         TypeError("Double", "'1,5' is not a valid floating point value")},
        {R"({"Name":"a b"})", [](auto& s) { return s.m_name == "a b"; }, ""},
        {R"({"Name":12.50})", [](auto& s) { return s.m_name == "12.50"; }, ""},
        {R"({"Name":true})", [](auto& s) { return s.m_name == "true"; }, ""},
        {R"({"Name":null})", [](auto& s) { return s.m_name == "null"; }, ""},
        {R"({"Name":{"a":1}})", [](auto& s) { return s.m_name.empty(); }, ""},
        {R"({"Name":"\"quoted\""})", [](auto& s) { return s.m_name == "quoted"; }, ""},
        {R"({"Name":"say \"hi\""})", [](auto& s) { return s.m_name == "say \"hi\""; }, ""},
        {R"({"Letter":"z"})", [](auto& s) { return s.m_letter == u'z'; }, ""},
        {R"({"Level":"XWARN"})", [](auto& s) { return s.m_level == tSerScalars::xWarn; }, ""},
        {R"({"Level":3})", [](auto& s) { return s.m_level == tSerScalars::xinfo; }, ""},
        {R"({"Level":7})", [](auto& s) { return s.m_level == tSerScalars::xError; },
         TypeError("Level", "'7' is not a value of Level")},
        {R"({"Level":"loud"})", [](auto& s) { return s.m_level == tSerScalars::xError; },
         TypeError("Level", "'loud' is not a value of Level")},
        {R"({"Options":"[opB, opc]"})",
         [](auto& s) {
             return s.m_options == (tSerScalars::Options(tSerScalars::opB) | tSerScalars::opC);
         },
         ""},
        {R"({"Options":"opA"})",
         [](auto& s) { return s.m_options == tSerScalars::Options(tSerScalars::opA); }, ""},
        {R"({"Options":"[]"})", [](auto& s) { return s.m_options == tSerScalars::Options(); }, ""},
        {R"({"Options":"[opZ]"})",
         [](auto& s) {
             // A flag name not in the set fails the whole value and leaves the default opA|opC.
             return s.m_options == (tSerScalars::Options(tSerScalars::opA) | tSerScalars::opC);
         },
         TypeError("Options", "'opZ' is not an element of Options")},
        {R"({"When":"2024-02-29T12:00:00+02:00"})",
         [=](auto& s) { return std::abs(s.m_when.days - (kLeap + 10.0 / 24)) < 1e-9; }, ""},
        {R"({"When":null})", [=](auto& s) { return s.m_when.days == kLeap + 0.5; }, ""},
        {R"({"When":"NULL"})", [=](auto& s) { return s.m_when.days == kLeap + 0.5; }, ""},
        {R"({"When":"29.02.2024"})", [=](auto& s) { return s.m_when.days == kLeap + 0.5; },
         TypeError("TDateTime", "\"29.02.2024\" is not a valid ISO 8601 date-time")},
        {R"({"Tint":4278190335})", [](auto& s) { return s.m_tint.value == 0xFF0000FFu; }, ""},
        {R"({"Tint":-1})", [](auto& s) { return s.m_tint.value == 0xFF102030u; },
         TypeError("TAlphaColor", "'-1' is not a valid integer value")},
        {R"({"Lines":["x",1,null,"\"q\""]})",
         [](auto& s) {
             return s.m_lines == QStringList{"x", "1", "null", "q"};
         },
         ""},
        {R"({"Lines":null})",
         [](auto& s) {
             return s.m_lines == QStringList{"a", "b c"};
         },
         ""},
        {R"({"Lines":"x"})",
         [](auto& s) {
             // A non-array for a string list gives a message with no type part.
             return s.m_lines == QStringList{"a", "b c"};
         },
         "Deserialize error for object \"tSerScalars\" : Not valid value for \"Lines\" array"},
        {R"({"Extra":"v","Where":{"x":5}})",
         [](auto& s) { return s.m_extra == QVariant(7) && s.m_where == QPoint(1, 2); }, ""},
        {R"({"Fixed":9,"Secret":9})", [](auto& s) { return s.m_fixed == 3 && s.m_secret == 5; },
         ""},
        {R"({"Count":1,"COUNT":2})", [](auto& s) { return s.m_count == 1; }, ""},
        {R"({"Unknown":1})", [](auto& s) { return s.m_count == 0; }, ""},
    };
    // Each case gets a fresh object, so no state carries over between cases.
    for (const auto& c : cases) {
        tSerScalars s;
        EXPECT_EQ(Read(s, c.json), c.error) << c.json;
        EXPECT_TRUE(c.check(s)) << c.json;
    }
}

// At the public level a property marked DESIGNABLE false is read too.
TEST(SerializerRead, PublicLevelReadsPublicOnlyProperties) {
    tSerScalars s;
    EXPECT_EQ(Read(s, R"({"Secret":9})", slPublicProperty), "");
    EXPECT_EQ(s.m_secret, 9);
}

// The first failure stops the read. Members before it in declaration order keep their new values
// and later ones are not read, whatever their order in the text, so Name, declared after On, stays
// empty.
TEST(SerializerRead, AFailureKeepsWhatWasReadBeforeIt) {
    // Reading order is declaration order: Count, Big, Ratio, On, Name.
    tSerScalars s;
    EXPECT_EQ(Read(s, R"({"Name":"late","On":"maybe","Count":5})"),
              TypeError("Boolean", "'maybe' is not a valid boolean value"));
    EXPECT_EQ(s.m_count, 5);
    EXPECT_EQ(s.m_name, "");
}

// The text must parse and its top value must be an object or an array. A scalar at the top, "null"
// included, is refused with the same message as broken text.
TEST(SerializerRead, TopLevelErrors) {
    tSerScalars s;
    TJsonSerializer sz(slPublishedProperty, true);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"47 47", "Not a valid Json"}, {"", "Not a valid Json"},
        {"1", "Not a valid Json"},     {"\"x\"", "Not a valid Json"},
        {"null", "Not a valid Json"},  {"{\"Count\":", "Not a valid Json"},
    };
    for (const auto& [json, message] : cases) {
        try {
            sz.JsonToObject(&s, json);
            ADD_FAILURE() << "no error for " << json;
        } catch (const EJsonDeserializeError& e) {
            EXPECT_EQ(e.what(), message) << json;
        }
    }
    try {
        sz.JsonToObject(static_cast<QObject*>(nullptr), "{}");
        ADD_FAILURE() << "no error";
    } catch (const EJsonDeserializeError& e) {
        EXPECT_STREQ(e.what(), "Object param cannot be null!");
    }
    // An array at the top is accepted but read as nothing, and the object is returned unchanged.
    EXPECT_EQ(sz.JsonToObject(&s, R"([{"Count":4}])"), &s);  // an array is no member list
    EXPECT_EQ(s.m_count, 0);
}

// Reading into a class creates an instance. "{}" and "{x" both give nothing instead of throwing,
// while "[1]" throws.
TEST(SerializerRead, NewObjectsByClass) {
    TJsonSerializer sz(slPublishedProperty, true);
    auto made = sz.JsonToObject(tSerChild::staticMetaObject, R"({"Value":9,"Label":"n"})");
    ASSERT_TRUE(made);
    auto* child = qobject_cast<tSerChild*>(made.get());
    ASSERT_TRUE(child);
    EXPECT_EQ(child->m_value, 9);
    EXPECT_EQ(child->m_label, "n");
    EXPECT_FALSE(sz.JsonToObject(tSerChild::staticMetaObject, "{}"));
    EXPECT_FALSE(sz.JsonToObject(tSerChild::staticMetaObject, "{x"));
    EXPECT_THROW(sz.JsonToObject(tSerChild::staticMetaObject, "[1]"), EJsonDeserializeError);
}

// A held object is read in place. A class property that holds nullptr gets a new instance whose
// parent is the reading object.
TEST(SerializerRead, ObjectsInPlaceAndNewInstances) {
    tSerTree tree;
    tSerChild* first = tree.m_first;
    EXPECT_EQ(Read(tree, R"({"first":{"value":5},"Missing":{"Label":"new"},"Pick":null})"), "");
    EXPECT_EQ(tree.m_first, first);  // read in place
    EXPECT_EQ(first->m_value, 5);
    ASSERT_TRUE(tree.m_missing);
    EXPECT_EQ(tree.m_missing->m_label, "new");
    EXPECT_EQ(tree.m_missing->parent(), &tree);
    // A class property that holds nothing gets its instance even when the text has no member.
    EXPECT_TRUE(tree.m_pick);
}

// With LogInfo on, each property read adds a "Class:  Name" line. The derived class's own
// properties come first, then the base's in declaration order. The 14 characters cut by substr are
// "tSerDerived", the colon and two spaces.
TEST(SerializerRead, ReadingOrderIsTheOwnClassFirst) {
    tSerDerived d;
    TJsonSerializer sz(slPublishedProperty, true);
    sz.GetO().LogInfo = true;
    sz.JsonToObject(&d, R"({"Extra":1,"Value":2})");
    std::vector<std::string> reads;
    for (const auto& line : sz.GetO().Log)
        if (line.starts_with("tSerDerived:  ")) reads.push_back(line.substr(14));
    EXPECT_EQ(reads, (std::vector<std::string>{"Extra", "Value", "Label", "Flag"}));
}

std::vector<std::string> Labels(const TObjectList<tSerChild>& list) {
    std::vector<std::string> out;
    // A null item shows as "(empty)".
    for (tSerChild* item : list) out.push_back(item ? item->m_label : "(empty)");
    return out;
}

// An array replaces the list's contents, and an item that is not a usable object becomes an empty
// slot. An empty array or null keeps the list. The list member's name must match exactly, but a
// wrapping {"List": [...]} is accepted in either case. A failure inside any item leaves the old
// list, so the list is replaced only after every item has been read.
TEST(SerializerRead, Lists) {
    struct ListCase {
        const char* json;
        std::vector<std::string> labels;  // after the read; the list starts as {"old"}
        std::string error;
    };
    const std::string listError =
        "Deserialize error for object \"tSerTree\" : Not valid value for \"List\" List";
    const std::vector<ListCase> cases = {
        {R"({"Items":[{"Label":"a"},{"Label":"b"}]})", {"a", "b"}, ""},
        {R"({"Items":[{"Label":"a"},{},3,null]})", {"a", "(empty)", "(empty)", "(empty)"}, ""},
        {R"({"Items":[]})", {"old"}, ""},
        {R"({"Items":null})", {"old"}, ""},
        {R"({"items":[{"Label":"a"}]})", {"old"}, ""},  // list members match exactly
        {R"({"Items":{"List":[{"Label":"w"}]}})", {"w"}, ""},
        {R"({"Items":{"list":[{"Label":"w"}]}})", {"w"}, ""},
        {R"({"Items":"x"})", {"old"}, listError},
        {R"({"Items":{"Other":[]}})", {"old"}, listError},
        {R"({"Items":[{"Label":"a"},{"Flag":"yes"}]})",
         {"old"},
         "Deserialize error for object \"tSerTree\" : Deserialize error class \"tSerChild\" : "
         "Deserialize error for object \"tSerChild\" : Deserialize error type "
         "\"tSerChild.Boolean\" : 'yes' is not a valid boolean value"},
    };
    for (const auto& c : cases) {
        tSerTree tree;
        // Seeding "old" shows whether each case replaced the list or kept it.
        tree.m_items->add(std::make_unique<tSerChild>(0, "old"));
        EXPECT_EQ(Read(tree, c.json), c.error) << c.json;
        EXPECT_EQ(Labels(*tree.m_items), c.labels) << c.json;
    }
}

// Items are added through the string list's own Add, so its sorted and case-sensitive settings
// decide the order and which items stay, and the old item is gone.
TEST(SerializerRead, StringListsGoThroughAdd) {
    tSerTree tree;
    tree.m_tags->Add("old");
    tree.m_tags->fsorted = true;
    tree.m_tags->fcasesensitive = true;
    EXPECT_EQ(Read(tree, R"({"Tags":["b","a","B"]})"), "");
    EXPECT_EQ(tree.m_tags->items(), (std::vector<std::string>{"a", "b"}));
}

TEST(SerializerRead, ExclusionsAndAttributes) {
    tSerAttrs attrs;
    TJsonSerializer sz(slPublishedProperty, true);
    sz.GetO().ExProps.add("host");
    // The comment member is skipped, and Port is matched by its custom name. The not-serializable
    // attribute affects only writing. ExProps excludes host regardless of case.
    sz.JsonToObject(&attrs, R"({"#Comment#->Port":"c","PORT":1,"token":"t","host":"x"})");
    EXPECT_EQ(attrs.m_port, 1);     // custom name, case ignored
    EXPECT_EQ(attrs.m_token, "t");  // not written, still read
    EXPECT_EQ(attrs.m_host, "h");   // excluded

    tSerTree tree;
    TJsonSerializer classes(slPublishedProperty, true);
    // An excluded class is not read even when a property holds one.
    classes.GetO().ExClasses.add("tSerChild");
    classes.JsonToObject(&tree, R"({"First":{"Value":8}})");
    EXPECT_EQ(tree.m_first->m_value, 1);
}

TEST(SerializerRead, CaseSenseMatchesExactly) {
    tSerScalars s;
    TJsonSerializer sz(slPublishedProperty, true);
    // With case sense on, only members whose names match exactly are read.
    sz.setUseJsonCaseSense(true);
    sz.JsonToObject(&s, R"({"count":4,"Name":"n"})");
    EXPECT_EQ(s.m_count, 0);
    EXPECT_EQ(s.m_name, "n");
}

TEST(SerializerRead, WrittenTextReadsBack) {
    tSerScalars source;
    source.m_count = -4;
    source.m_ratio = 1e-7;
    source.m_name = "\xE2\x82\xAC \t";
    source.m_level = tSerScalars::xinfo;
    source.m_options = tSerScalars::Options(tSerScalars::opB);
    TJsonSerializer sz(slPublishedProperty, true);
    for (const std::string& text :
         {sz.ObjectToJson(&source, false), sz.ObjectToJsonString(&source, true)}) {
        tSerScalars target;
        // The lines are cleared so that matching lines can only come from the text.
        target.m_lines.clear();
        sz.JsonToObject(&target, text);
        EXPECT_EQ(sz.ObjectToJson(&target, false), sz.ObjectToJson(&source, false)) << text;
    }
}

// Only a text enclosed in double quotes loses them; a text that merely starts with one is read
// whole.
TEST(SerializerRead, QuotesInsideATextStay) {
    // Quotes are removed only when a text both starts and ends with one. A doubled quote inside
    // collapses to one, so "a""b" gives a"b. A single quote cannot both start and end the text, so
    // it stays.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"Text":"\"Hello\" she said"})", "\"Hello\" she said"},
        {R"({"Text":"she said \"Hello\""})", "she said \"Hello\""},
        {R"({"Text":"\"Hello\""})", "Hello"},
        {R"({"Text":"\"a\"\"b\""})", "a\"b"},
        {R"({"Text":"\""})", "\""},
        {R"({"Text":"\"\""})", ""},
    };
    for (const auto& [json, text] : cases) {
        tSerPanel panel;
        EXPECT_EQ(Read(panel, json), "") << json;
        EXPECT_EQ(panel.m_text, text) << json;
    }
    // String list items follow the same quote rule.
    tSerTree tree;
    EXPECT_EQ(Read(tree, R"({"Tags":["\"x\" y","\"z\""]})"), "");
    EXPECT_EQ(tree.m_tags->items(), (std::vector<std::string>{"\"x\" y", "z"}));
}

TEST(SerializerRead, ATextWithAQuoteSurvivesASaveAndALoad) {
    tSerPanel source;
    source.m_text = "\"Hello\" she said";
    TJsonSerializer sz(slPublishedProperty, true);
    for (const std::string& text :
         {sz.ObjectToJson(&source, false), sz.ObjectToJsonString(&source, true)}) {
        tSerPanel target;
        sz.JsonToObject(&target, text);
        EXPECT_EQ(target.m_text, source.m_text) << text;
    }
}

// An event property is skipped entirely: it is not assigned and gets no log line, while the other
// members are still read.
TEST(SerializerRead, EventsAreNeverRead) {
    tSerPanel panel;
    TJsonSerializer sz(slPublishedProperty, true);
    sz.GetO().LogInfo = true;
    sz.JsonToObject(&panel, R"({"onClick":"ButtonClick","Width":3})");
    EXPECT_FALSE(panel.m_onClick.isAssigned());
    EXPECT_EQ(panel.m_width, 3);
    const auto& log = sz.GetO().Log;
    EXPECT_NE(std::find(log.begin(), log.end(), "tSerPanel:  Width"), log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), "tSerPanel:  onClick"), log.end());
}

}  // namespace
