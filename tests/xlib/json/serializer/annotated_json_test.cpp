// Annotated JSON: the annotation members, what parse stores and applies, the information
// objects, the list built from an array, the readable text and the escape resolver.
#include "xlib/json/serializer/annotated_json.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "xlib/json/serializer/json_print.h"
#include "xlib/json/tokens/json_error.h"

using kq::json::EAJOEscapeError;
using kq::json::EConvertError;
using kq::json::XJSONError;

namespace {

using kq::json::JValue;
using kq::json::PrintPlain;

// Money in cents: the price 12.34 becomes the integer 1234.
class tMoneyAJC : public tAJC {
public:
    // Answers no value when the input is not a number.
    std::optional<JValue> Convert(const JValue& value) override {
        double d = 0;
        if (!value.asDouble(d)) return std::nullopt;
        // Adding 0.5 before truncating rounds to the nearest cent: 12.34 * 100 is
        // 1233.9999999999998 in binary floating point, which truncation alone would turn into
        // 1233, while the sum truncates to 1234.
        return JValue::Integer(static_cast<std::int64_t>(d * 100 + 0.5));
    }
};

// Parses `text` into a fresh processor, processes its annotations and answers the result.
std::string Processed(tAJO& ajo, const std::string& text, bool noinfo = false) {
    // joInfo parses the text and registers its information object, answering null when the text
    // does not parse.
    TAJInfo* info = ajo.joInfo(text);
    EXPECT_NE(info, nullptr) << text;
    if (!info) return {};
    // parse removes the annotation members from the value and stores them on the information
    // object.
    ajo.parse(info->jv(), noinfo);
    return PrintPlain(info->jv());
}

TEST(AnnotatedJson, NamesOfAnnotationMembers) {
    struct Case {
        const char* name;
        const char* field;
        const char* kind;
    };
    // Only names that start with $ and contain a dash are annotations. The field is the part up to
    // the first dash and the kind is everything after it, so $a-b-c has kind b-c. In the quoted
    // form the field is still found, but no kind is.
    const Case cases[] = {
        {"$ab-hl", "ab", "hl"}, {"$price-dtype", "price", "dtype"},
        {"$a-b-c", "a", "b-c"}, {"ab-hl", "", ""},
        {"$abhl", "", ""},      {"\"$ab-hl\"", "ab", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tAJO::propField(c.name), c.field) << c.name;
        EXPECT_EQ(tAJO::isProp(c.name), c.kind) << c.name;
    }
}

TEST(AnnotatedJson, DtypeConvertsTheFieldIgnoringCaseAndIsStoredOnTheRoot) {
    tMoneyAJC money;
    money.setName("money");
    // setName registers the converter under its name in the global list.
    ASSERT_EQ(aJ().GetAJC("money"), &money);
    tAJO ajo;
    TAJInfo* info = ajo.joInfo(R"({"Price":12.34,"$price-dtype":"money","n":{"$q-hl":2}})");
    ASSERT_NE(info, nullptr);
    ajo.parse(info->jv());
    // Price matches the annotation for price regardless of case, so 12.34 becomes 1234, and the
    // annotation members are removed from both the root and n.
    EXPECT_EQ(PrintPlain(info->jv()), R"({"Price":1234,"n":{}})");
    EXPECT_EQ(info->Prop("price", "dtype"), "money");
    EXPECT_EQ(info->getHL("q"), 2);  // nested annotations are stored flat on the root
    EXPECT_EQ(info->Props().front().first, "$q-hl");  // nested objects come first
}

TEST(AnnotatedJson, ConverterRegistry) {
    {
        tMoneyAJC first;
        first.setName("cents");
        tMoneyAJC second;
        second.setName("cents");  // replaces the first
        EXPECT_EQ(ajcList().at("cents"), &second);
        // Renaming removes the old key, and destroying the converter at the end of the block
        // removes its current key.
        second.setName("pennies");
        EXPECT_EQ(ajcList().count("cents"), 0u);
    }
    EXPECT_EQ(ajcList().count("pennies"), 0u);  // gone with the converter
    // An unknown converter and the base converter leave the value as it is.
    tAJC plain;
    plain.setName("plain");
    tAJO ajo;
    EXPECT_EQ(Processed(ajo, R"({"a":"x","$a-dtype":"plain","b":1,"$b-dtype":"none"})"),
              R"({"a":"x","b":1})");
}

TEST(AnnotatedJson, OrderMovesTheMemberWhileAnnotationsStillCount) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Positions count the annotation members still in the object. With $b-order first, position 1
    // places b after the annotation and before a, and removing the annotation then leaves b at the
    // front. A string position is read as a number, a position given as an object is not applied,
    // and $a- with an empty kind is no annotation and stays.
    const Case cases[] = {
        {R"({"a":1,"b":2,"c":3,"$b-order":0})", R"({"b":2,"a":1,"c":3})"},
        {R"({"$b-order":1,"a":1,"b":2,"c":3})", R"({"b":2,"a":1,"c":3})"},
        {R"({"a":1,"b":2,"$a-order":"2"})", R"({"b":2,"a":1})"},  // the end, annotation counted
        {R"({"a":1,"$B-order":0,"B":2})", R"({"B":2,"a":1})"},
        {R"({"a":1,"$x-order":0})", R"({"a":1})"},  // no such member
        {R"({"a":[{"b":1,"$b-order":0}]})", R"({"a":[{"b":1}]})"},
        {R"({"a":1,"$a-order":{"x":1},"$a-":2})", R"({"a":1,"$a-":2})"},
    };
    for (const Case& c : cases) {
        tAJO ajo;
        EXPECT_EQ(Processed(ajo, c.in), c.out) << c.in;
    }
}

// The object holds two members, the field and its annotation, so 2 is past the end and -1 is
// before the start; both throw out_of_range. A position that is no number throws EConvertError,
// and parse lets each of these reach the caller.
TEST(AnnotatedJson, BadOrderPositionsReachTheCaller) {
    tAJO ajo;
    TAJInfo* info = ajo.joInfo(R"({"a":1,"$a-order":"x"})");
    ASSERT_NE(info, nullptr);
    EXPECT_THROW(ajo.parse(info->jv()), EConvertError);
    info = ajo.joInfo(R"({"a":1,"$a-order":2})");
    EXPECT_THROW(ajo.parse(info->jv()), std::out_of_range);
    info = ajo.joInfo(R"({"a":1,"$a-order":-1})");
    EXPECT_THROW(ajo.parse(info->jv()), std::out_of_range);
}

TEST(AnnotatedJson, NoinfoAndArraysAndUnregisteredRoots) {
    tAJO ajo;
    TAJInfo* info = ajo.joInfo(R"({"a":1,"$a-hl":3,"o":{"$o-hl":1}})");
    ASSERT_NE(info, nullptr);
    // With noinfo, the root's own annotations are dropped, but those of nested objects are still
    // stored.
    ajo.parse(info->jv(), true);
    EXPECT_FALSE(info->isHL("a"));
    EXPECT_TRUE(info->isHL("o"));  // nested objects are always stored

    info = ajo.joInfo(R"([{"a":1,"$a-hl":1},5,{"$b-hl":2}])");
    ajo.parse(info->jv(), true);  // array elements are always stored
    EXPECT_EQ(PrintPlain(info->jv()), R"([{"a":1},5,{}])");
    EXPECT_EQ(info->getHL("a"), 1);
    EXPECT_EQ(info->getHL("b"), 2);

    // A value parsed without joInfo gets a fresh information object, added to the list when parse
    // runs.
    JValue loose = *kq::json::ParseDocument(R"({"a":1,"$a-hl":2})");
    const std::size_t before = ajo.infoList().size();
    ajo.parse(loose);
    EXPECT_EQ(PrintPlain(loose), R"({"a":1})");
    ASSERT_EQ(ajo.infoList().size(), before + 1);
    bool found = false;
    // The new entry is found by its stored level, and its value is the stripped object.
    for (const auto& [value, registered] : ajo.infoList()) {
        if (registered->getHL("a") == 2) {
            found = true;
            EXPECT_EQ(PrintPlain(*value), R"({"a":1})");
        }
    }
    EXPECT_TRUE(found);
}

TEST(AnnotatedJson, InformationObjects) {
    LogCapture capture;
    tAJO ajo;
    // Malformed text gives no information object and an error record from tAJO.
    EXPECT_EQ(ajo.joInfo("{\"a\":"), nullptr);
    bool logged = false;
    for (const kq::log::LogRecord& r : capture.records())
        if (r.logClass == "tAJO" && r.text.rfind("joinfo = ", 0) == 0 &&
            r.level == static_cast<int>(TxLogLevel::Error))
            logged = true;
    EXPECT_TRUE(logged);

    TAJInfo* info = ajo.joInfo(R"({"x":1})");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(ajo.infoOf(&info->jv()), info);
    EXPECT_EQ(info->getHL("x"), -1);
    EXPECT_EQ(info->getHL(""), -1);
    info->hl2("x");
    EXPECT_EQ(info->getHL("x"), 2);
    info->AddProp("y", "hl", "high");
    EXPECT_TRUE(info->isHL("y"));
    // A non-numeric level still counts as set for isHL, while getHL answers -1 for it.
    EXPECT_EQ(info->getHL("y"), -1);
    info->hltop("x", 4);
    info->dtype("x", "money");
    // hltop sets the level to 1 and the order to the given position.
    EXPECT_EQ(info->Prop("x", "hl"), "1");
    EXPECT_EQ(info->Prop("x", "order"), "4");
    EXPECT_EQ(info->Prop("x", "none"), "");
    using Props = TAJInfo::PropList;
    // Props keeps insertion order; the hl entry for x, first set by hl2, is updated in place
    // rather than moved.
    EXPECT_EQ(info->Props(),
              (Props{{"$x-hl", "1"}, {"$y-hl", "high"}, {"$x-order", "4"}, {"$x-dtype", "money"}}));
    { TAJInfo gone(JValue::Null()); }
    EXPECT_TRUE(capture.has("TAJInfo", "AJINFO DESTROY!", static_cast<int>(TxLogLevel::FYI)));
}

TEST(AnnotatedJson, PrepareWritesTheAnnotationsIntoObjectsAndTheirArrays) {
    tAJO ajo;
    TAJInfo* info = ajo.joInfo(R"({"a":1,"$a-hl":"0","l":[{"b":2},3,[{}]],"o":{}})");
    ASSERT_NE(info, nullptr);
    info->hl3("a");
    info->Order("a", 1);
    info->prepare();
    EXPECT_TRUE(info->prepared);
    // prepare writes each stored annotation as a string member into the root and into every object
    // that is a direct element of an array. The existing $a-hl is updated in place and $a-order is
    // appended at the end, while o and the object inside the inner array are left alone.
    EXPECT_EQ(PrintPlain(info->jv()),
              R"({"a":1,"$a-hl":"3","l":[{"b":2,"$a-hl":"3","$a-order":"1"},3,[{}]],"o":{},)"
              R"("$a-order":"1"})");
    // Processing the prepared text gives the annotations back.
    TAJInfo* again = ajo.joInfo(PrintPlain(info->jv()));
    // Parsing the prepared text strips those members again and restores level 3.
    ajo.parse(again->jv());
    EXPECT_EQ(PrintPlain(again->jv()), R"({"a":1,"l":[{"b":2},3,[{}]],"o":{}})");
    EXPECT_EQ(again->getHL("a"), 3);
}

TEST(AnnotatedJson, ArrayToList) {
    tAJO ajo;
    TAJInfo* info =
        ajo.ArraytoList(R"([{"id":"k1","v":1},{"v":2},7,{"id":5,"v":3,"id":"second"}])", "id");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(ajo.infoOf(&info->jv()), info);
    // Each object element with an id becomes a member keyed by that id, with the id removed;
    // elements without one, and non-objects, are skipped. The first id wins and a number becomes
    // its text key, so the later id member stays in the value.
    EXPECT_EQ(PrintPlain(info->jv()), R"({"k1":{"v":1},"5":{"v":3,"id":"second"}})");
    EXPECT_EQ(info->getHL("k1"), 1);
    EXPECT_EQ(info->Prop("5", "order"), "0");
    // Text that is not an array, or that does not parse, throws XJSONError.
    EXPECT_THROW(ajo.ArraytoList(R"({"id":1})", "id"), XJSONError);
    EXPECT_THROW(ajo.ArraytoList("[", "id"), XJSONError);
}

TEST(AnnotatedJson, ReadableText) {
    LogCapture capture;
    tAJO ajo;
    TAJInfo* info = ajo.joInfo(R"({"s":"caf\u00e9\n\"x\"","l":[1]})");
    ASSERT_NE(info, nullptr);
    // By default the text uses CRLF line breaks and a two-space indent, and escapes are resolved,
    // so the newline escape becomes a line break.
    EXPECT_EQ(info->jvString(),
              "{\r\n  \"s\": \"caf\xC3\xA9\r\n\"x\"\",\r\n  \"l\": [\r\n    1\r\n  ]\r\n}");
    info->StringOptions()->RemoveEsc = false;
    info->StringOptions()->indent = 1;
    EXPECT_EQ(info->jvString(),
              "{\r\n \"s\": \"caf\\u00E9\\n\\\"x\\\"\",\r\n \"l\": [\r\n  1\r\n ]\r\n}");
    // A backspace prints as \b, which the readable text cannot resolve: logged, no text.
    TAJInfo* bad = ajo.joInfo(R"(["a\bc"])");
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->jvString(), "");
    // The error position counts from the start of the printed text to the letter after the
    // backslash.
    EXPECT_TRUE(capture.has("TAJInfo", "JVString = Invalid escape at position 8",
                            static_cast<int>(TxLogLevel::Error)));
    EXPECT_TRUE(capture.has("TAJInfo", "String = [\r\n  \"a\\bc\"\r\n]",
                            static_cast<int>(TxLogLevel::FYI)));
}

TEST(AnnotatedJson, Unescape) {
    struct Case {
        const char* in;
        const char* out;  // null: "Invalid escape at position" + where
        int where;
    };
    // Positions point at the character after the backslash: in a\bc that is the b at index 2. \n
    // becomes the given newline text, \r is dropped, \t is kept, and a surrogate pair joins into
    // one character.
    const Case cases[] = {
        {"", "", 0},
        {R"(caf\u00e9)", "caf\xC3\xA9", 0},
        {R"("a\"b\/c\\d")", R"("a"b/c\d")", 0},
        {R"(x\ny\rz\tw)", "x<br>yz\tw", 0},
        {R"(\ud83d\ude00!)", "\xF0\x9F\x98\x80!", 0},
        {"abc\\", nullptr, 4},
        {R"("abc\")", nullptr, 5},
        {R"(a\bc)", nullptr, 2},
        {R"(a\fc)", nullptr, 2},
        {R"(\u12)", nullptr, 1},
        {R"("\u123")", nullptr, 2},
        {"\xC3\xA9\\q", nullptr, 2},
    };
    for (const Case& c : cases) {
        if (c.out) {
            EXPECT_EQ(TAJInfo::JSONUnescape(c.in, "<br>"), c.out) << c.in;
            continue;
        }
        try {
            TAJInfo::JSONUnescape(c.in, "<br>");
            ADD_FAILURE() << c.in;
        } catch (const EAJOEscapeError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Invalid escape at position " + std::to_string(c.where))
                << c.in;
        }
    }
    EXPECT_EQ(TAJInfo::JSONUnescape(R"("\u12345")", "\n"),
              "\"\xE1\x88\xB4"
              "5\"");
    EXPECT_THROW(TAJInfo::JSONUnescape(R"(\u12zz)", "\n"), EConvertError);
}

}  // namespace
