// The serializer road's document model: what the parser keeps, what the printers and the
// formatter write.
#include "xlib/json/serializer/json_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xlib/json/serializer/json_print.h"

namespace {

using kq::json::FormatJson;
using kq::json::JValue;
using kq::json::ParseDocument;
using kq::json::PrintEscaped;
using kq::json::PrintPlain;

// The parser keeps members in text order, duplicates included, and keeps each number's source
// text. That is why PrintPlain gives back the input byte for byte, including "2.50", "1E+2" and a
// 21-digit integer.
TEST(JsonDocument, KeepsMemberOrderDuplicatesAndNumberTexts) {
    const auto doc =
        ParseDocument(R"({"b":1,"a":2.50,"b":3,"A":1E+2,"big":123456789012345678901})");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->isObject());
    EXPECT_EQ(doc->names(), (std::vector<std::string>{"b", "a", "b", "A", "big"}));
    EXPECT_EQ(doc->find("b")->text(), "1");  // the first of two wins
    EXPECT_EQ(doc->find("a")->text(), "2.50");
    // "a" comes before "A" in member order, so the case-blind lookup meets "a" first.
    EXPECT_EQ(doc->findIgnoringCase("a")->text(), "2.50");
    EXPECT_EQ(doc->find("A")->text(), "1E+2");
    EXPECT_EQ(doc->find("c"), nullptr);
    EXPECT_EQ(PrintPlain(*doc), R"({"b":1,"a":2.50,"b":3,"A":1E+2,"big":123456789012345678901})");
    double d = 0;
    EXPECT_TRUE(doc->find("a")->asDouble(d));
    EXPECT_EQ(d, 2.5);
    std::int64_t i = 0;
    // asInt64 refuses a number with a fraction, and also the 21-digit number, which is larger than
    // the int64 maximum of about 9.22e18.
    EXPECT_FALSE(doc->find("a")->asInt64(i));
    EXPECT_FALSE(doc->find("big")->asInt64(i));
}

struct MalformedCase {
    const char* name;
    std::string text;
};

// Each malformed case must give no document and must also fill the error text.
TEST(JsonDocument, MalformedTextGivesNoDocument) {
    const std::vector<MalformedCase> cases = {
        {"empty", ""},
        {"blanks only", " \r\n"},
        {"two values", "47 47"},
        {"trailing comma", "[1,]"},
        {"unquoted name", "{a:1}"},
        {"unclosed", "{\"a\":1"},
        {"bad word", "tru"},
        {"raw control character in a string", "\"a\x01\""},
        {"not UTF-8", "\"\xC3\x28\""},
        {"comment", "{} // x"},
        {"too deep", std::string(kq::json::kMaxJsonDepth + 1, '[') +
                         std::string(kq::json::kMaxJsonDepth + 1, ']')},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseDocument(c.text, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // Exactly kMaxJsonDepth nested arrays are accepted and one more is refused, so the limit
    // counts nesting levels inclusively.
    const std::string deepest =
        std::string(kq::json::kMaxJsonDepth, '[') + std::string(kq::json::kMaxJsonDepth, ']');
    EXPECT_TRUE(ParseDocument(deepest));
}

// A value of any kind may be the whole document, and blanks around it are allowed.
TEST(JsonDocument, ScalarsAtTheTop) {
    const std::vector<std::pair<std::string, JValue::Kind>> cases = {
        {"null", JValue::Kind::Null},    {" true ", JValue::Kind::True},
        {"false", JValue::Kind::False},  {"-0.5e-3", JValue::Kind::Number},
        {"\"x\"", JValue::Kind::String}, {"[]", JValue::Kind::Array},
        {"{}", JValue::Kind::Object},
    };
    for (const auto& [text, kind] : cases) {
        const auto doc = ParseDocument(text);
        ASSERT_TRUE(doc) << text;
        EXPECT_EQ(doc->kind(), kind) << text;
    }
}

struct PrintCase {
    const char* name;
    std::string content;  // UTF-8 content of a string value
    std::string escaped;  // escaping printer
    std::string plain;    // plain printer
};

TEST(JsonPrinters, StringEscapes) {
    const std::vector<PrintCase> cases = {
        {"quote, backslash, slash", "a\"b\\c/d", R"("a\"b\\c/d")", R"("a\"b\\c/d")"},
        {"short escapes", "\b\t\n\f\r", R"("\b\t\n\f\r")", R"("\b\t\n\f\r")"},
        {"other controls", std::string("\x01\x1F\0", 3), R"("\u0001\u001F\u0000")",
         R"("\u0001\u001F\u0000")"},
        {"DEL stays", "\x7F", "\"\x7F\"", "\"\x7F\""},
        {"Latin", "\xC3\xA9", R"("\u00E9")", "\"\xC3\xA9\""},
        {"BMP", "\xE2\x82\xAC", R"("\u20AC")", "\"\xE2\x82\xAC\""},
        {"astral as two units", "\xF0\x9F\x98\x80", R"("\uD83D\uDE00")", "\"\xF0\x9F\x98\x80\""},
        {"a byte that is not UTF-8", "a\xFF", R"("a\uFFFD")", "\"a\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PrintEscaped(JValue::String(c.content)), c.escaped) << c.name;
        EXPECT_EQ(PrintPlain(JValue::String(c.content)), c.plain) << c.name;
    }
}

// Member names go through the same escaping as string values, and empty containers print as [] and
// {}.
TEST(JsonPrinters, NamesAreEscapedLikeValues) {
    JValue object = JValue::Object();
    object.add("n\xC3\xA9", JValue::Integer(-7));
    object.add("e", JValue::Array());
    object.add("o", JValue::Object());
    object.add("z", JValue::Null());
    EXPECT_EQ(PrintEscaped(object), R"({"n\u00E9":-7,"e":[],"o":{},"z":null})");
    EXPECT_EQ(PrintPlain(object), "{\"n\xC3\xA9\":-7,\"e\":[],\"o\":{},\"z\":null}");
}

// The formatter works on the text itself. It uses CRLF line ends and a four-space indent by
// default, and keeps empty containers on one line. It leaves brackets, commas and colons inside
// strings alone, and an escaped quote does not end a string.
TEST(JsonFormatter, LaysOutCompactText) {
    const std::string compact =
        R"({"a":1,"s":"x, {y}: [z]","e":{},"l":[],"o":{"b":[true,null,{"c":"\"q\\"}]}})";
    const std::string expected =
        "{\r\n"
        "    \"a\": 1,\r\n"
        "    \"s\": \"x, {y}: [z]\",\r\n"
        "    \"e\": {},\r\n"
        "    \"l\": [],\r\n"
        "    \"o\": {\r\n"
        "        \"b\": [\r\n"
        "            true,\r\n"
        "            null,\r\n"
        "            {\r\n"
        "                \"c\": \"\\\"q\\\\\"\r\n"
        "            }\r\n"
        "        ]\r\n"
        "    }\r\n"
        "}";
    EXPECT_EQ(FormatJson(compact), expected);
    // A scalar or an empty container comes back unchanged.
    EXPECT_EQ(FormatJson("[]"), "[]");
    EXPECT_EQ(FormatJson("7"), "7");
    // The second argument sets the indent width.
    EXPECT_EQ(FormatJson(R"({"a":[1]})", 2), "{\r\n  \"a\": [\r\n    1\r\n  ]\r\n}");
}

// Trace: erase(0) leaves b,c, then insert(1) gives b,a,c. insert(3) on three members appends z,
// the array loses its first element, and at(0) replaces b's value while keeping its name.
TEST(JsonDocument, MembersAndElementsAreTakenOutAndInsertedInPlace) {
    auto doc = ParseDocument(R"({"a":1,"b":2,"c":[3,4]})");
    ASSERT_TRUE(doc);
    doc->erase(0);
    doc->insert(1, "a", JValue::Integer(5));
    doc->insert(3, "z", JValue::Null());
    doc->find("c")->erase(0);
    doc->at(0) = JValue::String("x");
    EXPECT_EQ(PrintPlain(*doc), R"({"b":"x","a":5,"c":[4],"z":null})");
}

// Lengths 14 and 15 sit on either side of the fourteen-byte limit that the footprint test uses for
// short strings, so both forms are used as names and as values.
TEST(JsonDocument, TextsShortAndLongCopiesAndMoves) {
    const std::string fourteen(14, 'a');
    const std::string fifteen(15, 'b');
    JValue object = JValue::Object();
    object.add(fifteen, JValue::String(fourteen));
    object.add(fourteen, JValue::String(fifteen));
    object.add("n", JValue::Number("-1.25e+300"));
    JValue& list = object.add("l", JValue::Array());
    for (int i = 0; i < 100; ++i) list.append(JValue::Integer(i));
    EXPECT_EQ(object.nameAt(0), fifteen);
    EXPECT_EQ(object.find(fifteen)->text(), fourteen);
    EXPECT_EQ(object.find(fourteen)->text(), fifteen);
    EXPECT_EQ(object.find("l")->size(), 100u);

    // The copy is deep, so changes to it must leave the original as it was.
    JValue copy = object;
    copy.find("l")->erase(0);
    copy.at(0) = JValue::String("changed");
    EXPECT_EQ(object.find("l")->at(0).text(), "0");
    EXPECT_EQ(object.at(0).text(), fourteen);
    // The copy lost "0," (2 bytes), and its first value of 14 bytes was replaced by "changed" (7
    // bytes).
    EXPECT_EQ(PrintPlain(copy).size(), PrintPlain(object).size() - 2 - 14 + 7);

    JValue moved = std::move(copy);
    EXPECT_TRUE(copy.isNull());  // NOLINT(bugprone-use-after-move): a moved-from value is null
    EXPECT_EQ(moved.find("l")->at(0).text(), "1");
    // A value may take one of its own items.
    moved = std::move(moved.at(3));
    EXPECT_EQ(moved.size(), 99u);
    EXPECT_EQ(moved.at(98).text(), "99");
}

struct FootprintCase {
    const char* name;
    std::string item;  // repeated inside one array, comma-separated
};

// What a parsed document holds, per byte of its text, for the shapes that cost the most: each
// value is 16 bytes (a one-element array such as [1], with its comma, is 4 bytes of text for a
// 16-byte value and a 24-byte block), and every array and object gets its block at its size.
TEST(JsonDocument, CostsASmallMultipleOfItsText) {
    const std::vector<FootprintCase> cases = {
        {"numbers", "1"},
        {"empty arrays", "[]"},
        {"one-element arrays", "[1]"},
        {"small objects", R"({"a":1})"},
        {"long strings", R"("a string longer than fourteen bytes")"},
        {"nested objects", R"({"classes":[{"name":"x","enabled":true}]})"},
    };
    // About 256 KiB of repeated items is built into one array. The root's own size plus its heap
    // blocks must stay under 10 bytes per byte of text, plus 64.
    for (const auto& c : cases) {
        std::string text = "[";
        while (text.size() < 256 * 1024) text += c.item + ",";
        // This turns the last trailing comma into the closing bracket.
        text.back() = ']';
        const auto doc = ParseDocument(text);
        ASSERT_TRUE(doc) << c.name;
        const std::size_t bytes = sizeof(JValue) + doc->heapBytes();
        EXPECT_LE(bytes, 10 * text.size() + 64) << c.name << ": " << bytes << " bytes";
    }
}

}  // namespace
