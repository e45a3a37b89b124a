/*
 * Tests XJSONWriter by running write calls on a writer bound to a string or stream and comparing
 * the text that reaches that target once the writer is destroyed, or the message and exception
 * type it throws. Table-driven call sequences go through RunCalls, which catches XJSONError so
 * that both the partial text and the error can be checked. Other tests follow the name bookkeeping
 * (fFullName, CurrentFullName, PendingName), escaping to pure ASCII, indentation and the 255-level
 * depth limit. They also check that WriteAsciiString on UTF-16 text matches WriteString on the
 * same UTF-8 text, or leaves no trace when it refuses.
 */
#include "xlib/json/tokens/json_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "xlib/json/tokens/json_escape.h"

namespace {

using Ops = std::function<void(XJSONWriter&)>;

// What one run of calls produced: text is the target after destruction; error stays empty and
// errorType stays null when no XJSONError was thrown.
struct Outcome {
    std::string text;
    std::string error;
    // Points at the type_info of the exception actually thrown, because the catch takes it by
    // reference; type_info objects live for the whole program, so the pointer stays valid after
    // the catch.
    const std::type_info* errorType = nullptr;
};

// Runs the calls on a fresh writer; the text is what reached the target after destruction.
Outcome RunCalls(const Ops& ops) {
    // The writer lives in an inner block so that it is destroyed, and its text handed to out.text,
    // before out is returned.
    Outcome out;
    {
        XJSONWriter writer(out.text);
        // The try sits inside the writer's block, so the writer is still destroyed after an error
        // and whatever it wrote before the throw is part of the result; other exception types are
        // not caught and fail the test.
        try {
            ops(writer);
        } catch (const kq::json::XJSONError& e) {
            out.error = e.what();
            out.errorType = &typeid(e);
        }
    }
    return out;
}

// One table row: the calls, the exact text expected afterwards (even when an error cut them
// short), and the expected message and type.
struct WriterCase {
    const char* name;
    Ops ops;
    std::string text;   // expected output (also the partial output on error)
    std::string error;  // expected message, empty for none
    // Null means the type is not compared, only the message.
    const std::type_info* errorType;
};

// Every nesting error checked here, including Close on an empty document, carries this one
// message.
const std::string kNesting = "Invalid nesting. Not all arrays/objects were properly closed.";

std::vector<WriterCase> WriterCases() {
    return {
        {"empty object", [](XJSONWriter& w) { w.WriteBeginObject().WriteEndObject(); }, "{}", "",
         nullptr},
        {"empty array", [](XJSONWriter& w) { w.WriteBeginArray().WriteEndArray(); }, "[]", "",
         nullptr},
        {"members of every kind",
         [](XJSONWriter& w) {
             // WriteRawString puts its text between quotes without escaping, which is why the
             // expected output holds "a"b" with a bare inner quote.
             w.WriteBeginObject()
                 .WriteName("s")
                 .WriteString("x")
                 .WriteName("i")
                 .WriteInteger(-42)
                 .WriteName("d")
                 .WriteDouble(0.5)
                 .WriteName("t")
                 .WriteBoolean(true)
                 .WriteName("f")
                 .WriteBoolean(false)
                 .WriteName("n")
                 .WriteNull()
                 .WriteName("r")
                 .WriteRawString("a\"b")
                 .WriteName("o")
                 .WriteBeginObject()
                 .WriteEndObject()
                 .WriteName("a")
                 .WriteBeginArray()
                 .WriteInteger(1)
                 .WriteString("two")
                 .WriteBeginObject()
                 .WriteEndObject()
                 .WriteBeginArray()
                 .WriteEndArray()
                 .WriteEndArray()
                 .WriteEndObject();
         },
         R"({"s":"x","i":-42,"d":0.5,"t":true,"f":false,"n":null,"r":"a"b","o":{},"a":[1,"two",{},[]]})",
         "", nullptr},
        {"int64 limits",
         [](XJSONWriter& w) {
             // The most negative int64 must come out in full, so its text cannot be built by
             // negating the value.
             w.WriteBeginArray()
                 .WriteInteger(INT64_MIN)
                 .WriteInteger(INT64_MAX)
                 .WriteInteger(0)
                 .WriteEndArray();
         },
         "[-9223372036854775808,9223372036854775807,0]", "", nullptr},
        {"names are escaped",
         [](XJSONWriter& w) {
             w.WriteBeginObject().WriteName("a\"\xC3\xA9").WriteInteger(1).WriteEndObject();
         },
         R"({"a\u0022\u00E9":1})", "", nullptr},
        {"close after a complete root",
         [](XJSONWriter& w) { w.WriteBeginArray().WriteEndArray().Close(); }, "[]", "", nullptr},
        {"scalar at top level", [](XJSONWriter& w) { w.WriteInteger(1); }, "",
         "Object or array expected as top-level value",
         &typeid(XJSONWriter::EObjectOrArrayExpected)},
        {"second root",
         [](XJSONWriter& w) { w.WriteBeginObject().WriteEndObject().WriteBeginArray(); }, "{}",
         "Multiple root values not allowed", &typeid(XJSONWriter::EMultipleRootNotAllowed)},
        {"value without name in object",
         [](XJSONWriter& w) { w.WriteBeginObject().WriteString("x"); }, "{", kNesting,
         &typeid(XJSONWriter::EInvalidNesting)},
        {"name in array fails when its value is written",
         [](XJSONWriter& w) { w.WriteBeginArray().WriteName("a").WriteInteger(1); }, "[",
         "Cannot write name in current Json scope", &typeid(XJSONWriter::ECannotWriteName)},
        {"two names in a row",
         [](XJSONWriter& w) { w.WriteBeginObject().WriteName("a").WriteName("b"); }, "{",
         "Json value missing", &typeid(XJSONWriter::EMissingValue)},
        {"end object right after a name",
         [](XJSONWriter& w) { w.WriteBeginObject().WriteName("a").WriteEndObject(); }, "{",
         "Json value missing", &typeid(XJSONWriter::EMissingValue)},
        {"empty name", [](XJSONWriter& w) { w.WriteBeginObject().WriteName(""); }, "{",
         "Cannot write empty name", &typeid(XJSONWriter::EEmptyName)},
        {"array closed as object", [](XJSONWriter& w) { w.WriteBeginArray().WriteEndObject(); },
         "[", kNesting, &typeid(XJSONWriter::EInvalidNesting)},
        {"object closed as array", [](XJSONWriter& w) { w.WriteBeginObject().WriteEndArray(); },
         "{", kNesting, &typeid(XJSONWriter::EInvalidNesting)},
        {"close with an open container", [](XJSONWriter& w) { w.WriteBeginObject().Close(); }, "{",
         kNesting, &typeid(XJSONWriter::EInvalidNesting)},
        {"close on an empty document", [](XJSONWriter& w) { w.Close(); }, "", kNesting,
         &typeid(XJSONWriter::EInvalidNesting)},
        {"255 nested arrays",
         [](XJSONWriter& w) {
             // The outermost array counts as level 1, so 255 opens reach the deepest level
             // accepted and all 255 must close again.
             for (int i = 0; i < 255; ++i) w.WriteBeginArray();
             for (int i = 0; i < 255; ++i) w.WriteEndArray();
         },
         std::string(255, '[') + std::string(255, ']'), "", nullptr},
        {"256th nested array is refused after its separator",
         [](XJSONWriter& w) {
             for (int i = 0; i < 255; ++i) w.WriteBeginArray();
             // This open would be level 256 and throws ETooManyDepthLevels; the expected text
             // shows no bracket for it.
             w.WriteBeginArray();
         },
         std::string(255, '['), "Maximum level of nested structured reached.",
         &typeid(XJSONWriter::ETooManyDepthLevels)},
        {"too deep object writes its pending name first",
         [](XJSONWriter& w) {
             // The root object plus 254 nested ones make 255 levels, so the object under "b" is
             // the one refused, yet "b": is already in the text when the error comes.
             w.WriteBeginObject();
             for (int i = 0; i < 254; ++i) w.WriteName("a").WriteBeginObject();
             w.WriteName("b").WriteBeginObject();
         },
         [] {
             std::string s = "{";
             for (int i = 0; i < 254; ++i) s += "\"a\":{";
             return s + "\"b\":";
         }(),
         "Maximum level of nested structured reached.", &typeid(XJSONWriter::ETooManyDepthLevels)},
    };
}

// SCOPED_TRACE tags each failure with the row name; the ASSERT_NE stops the test before a null
// errorType would be dereferenced.
TEST(XJSONWriterTest, CallSequencesGiveExactTextOrError) {
    for (const auto& c : WriterCases()) {
        SCOPED_TRACE(c.name);
        const Outcome out = RunCalls(c.ops);
        EXPECT_EQ(out.text, c.text);
        EXPECT_EQ(out.error, c.error);
        if (c.errorType) {
            ASSERT_NE(out.errorType, nullptr);
            EXPECT_EQ(*out.errorType, *c.errorType);
        }
    }
}

TEST(XJSONWriterTest, EscapesToPureAscii) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"\xC3\xA9\"\\\n", R"(\u00E9\u0022\u005C\u000A)"},
        {"\xF0\x9F\x98\x80", R"(\uD83D\uDE00)"},
        {"\x7F", "\x7F"},
        {std::string("\x01", 1), R"(\u0001)"},
        {std::string("\0", 1), R"(\u0000)"},
        {"\b\f\r\t\x1F", R"(\u0008\u000C\u000D\u0009\u001F)"},
        {"/plain text 09 ~", "/plain text 09 ~"},
        {"\xE2\x82\xAC", R"(\u20AC)"},
        {"\xEF\xBF\xBF", R"(\uFFFF)"},
        // Bytes that are not UTF-8 must not leak out raw.
        {"a\xFF"
         "b",
         R"(a\uFFFDb)"},
        {"\xC3", R"(\uFFFD)"},
        {"\xED\xA0\x80", R"(\uFFFD\uFFFD\uFFFD)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        std::string text;
        {
            XJSONWriter w(text);
            w.WriteBeginArray().WriteString(c.in).WriteEndArray();
        }
        // The string is wrapped in an array because a scalar at top level is refused.
        EXPECT_EQ(text, "[\"" + c.out + "\"]");
    }
}

TEST(XJSONWriterTest, FullNamesFollowNesting) {
    std::string text;
    XJSONWriter w(text);
    w.WriteBeginObject();
    // fFullName is the dotted path of the open objects; the root object alone is "root".
    EXPECT_EQ(w.fFullName, "root");
    w.WriteName("a");
    // CurrentFullName adds the member name given last to the path, here while that name still
    // waits for its value.
    EXPECT_EQ(w.CurrentFullName(), "root.a");
    w.WriteBeginObject();
    // Opening an object under name "a" makes the path "root.a"; closing it takes the last part off
    // again.
    EXPECT_EQ(w.fFullName, "root.a");
    w.WriteName("b").WriteBeginObject();
    EXPECT_EQ(w.fFullName, "root.a.b");
    w.WriteEndObject();
    EXPECT_EQ(w.fFullName, "root.a");
    w.WriteEndObject();
    EXPECT_EQ(w.fFullName, "root");
    w.WriteName("files").WriteBeginArray();
    // fObjName, set by hand, names the next object opened inside an array; it is joined to the
    // path, giving "root.files.Item0".
    w.fObjName = "files.Item0";
    w.WriteBeginObject();
    EXPECT_EQ(w.fFullName, "root.files.Item0");
    w.WriteEndObject();
    w.fObjName.clear();
    w.WriteBeginObject();
    // With fObjName cleared, an object inside an array adds nothing to the path.
    EXPECT_EQ(w.fFullName, "root");
    w.WriteEndObject().WriteEndArray().WriteEndObject();
    EXPECT_EQ(w.fFullName, "root");
}

// The member named last keeps its full name after its value and after its object is closed,
// whether its name went out as it is or escaped.
TEST(XJSONWriterTest, CurrentFullNameStaysWithTheMemberNamedLast) {
    std::string text;
    XJSONWriter w(text);
    w.WriteBeginObject().WriteName("a").WriteBeginObject().WriteName("z").WriteInteger(1);
    // Closing object "a" brings fFullName back to "root", but CurrentFullName still names the last
    // member written.
    EXPECT_EQ(w.CurrentFullName(), "root.a.z");
    w.WriteEndObject();
    EXPECT_EQ(w.fFullName, "root");
    EXPECT_EQ(w.CurrentFullName(), "root.a.z");
    w.WriteName("b").WriteBeginObject().WriteName("\xC3\xA9t\xC3\xA9").WriteString("x");
    w.WriteEndObject();
    EXPECT_EQ(w.CurrentFullName(), "root.b.\xC3\xA9t\xC3\xA9");
}

// Each thread keeps one buffer for its next writer; a writer made while another is alive gets
// its own, and every text reaches its own target.
TEST(XJSONWriterTest, WritersOneAfterAnotherAndOneInsideAnother) {
    // A long string keeps a large amount of text held by the outer writer while the inner writer
    // works; each target must still get only its own writer's text.
    const std::string longText(5000, 'a');
    std::string outer;
    std::string inner;
    std::string next;
    {
        XJSONWriter a(outer);
        a.WriteBeginArray().WriteString(longText);
        {
            XJSONWriter b(inner);
            b.WriteBeginObject().WriteName("b").WriteInteger(2).WriteEndObject();
        }
        a.WriteEndArray();
    }
    {
        XJSONWriter c(next);
        c.WriteBeginArray().WriteEndArray();
    }
    EXPECT_EQ(outer, "[\"" + longText + "\"]");
    EXPECT_EQ(inner, R"({"b":2})");
    EXPECT_EQ(next, "[]");
}

// The refused WriteEndObject still drops the last part of fFullName.
TEST(XJSONWriterTest, EndObjectChopsNameEvenWhenRefused) {
    std::string text;
    XJSONWriter w(text);
    w.WriteBeginObject().WriteName("a").WriteBeginObject().WriteName("b").WriteBeginArray();
    // An array opened under "b" does not extend the path, so only the object under "a" is in it.
    EXPECT_EQ(w.fFullName, "root.a");
    EXPECT_THROW(w.WriteEndObject(), XJSONWriter::EInvalidNesting);
    EXPECT_EQ(w.fFullName, "root");
}

// The writer holds all text until it is destroyed, then appends it after whatever the target
// already held.
TEST(XJSONWriterTest, NothingReachesTargetBeforeDestruction) {
    std::ostringstream stream;
    stream << "head:";
    {
        XJSONWriter w(stream);
        w.WriteBeginObject().WriteName("a").WriteInteger(1).WriteEndObject();
        EXPECT_EQ(stream.str(), "head:");
    }
    EXPECT_EQ(stream.str(), R"(head:{"a":1})");

    std::string text = "x";
    {
        XJSONWriter w(text);
        w.WriteBeginArray().WriteEndArray();
        EXPECT_EQ(text, "x");
    }
    EXPECT_EQ(text, "x[]");
}

// With indent 2 every item starts on a new CRLF line, indented two spaces per level, and a blank
// follows each colon; an empty object stays "{}" on one line.
TEST(XJSONWriterTest, IndentAddsLineBreaksAndBlankAfterColon) {
    std::string text;
    {
        XJSONWriter w(text);
        w.SetIndentLength(2);
        EXPECT_EQ(w.IndentLength(), 2);
        w.WriteBeginObject().WriteName("a").WriteBeginArray().WriteInteger(1).WriteInteger(2);
        w.WriteEndArray().WriteName("b").WriteBeginObject().WriteEndObject().WriteEndObject();
    }
    EXPECT_EQ(text, "{\r\n  \"a\": [\r\n    1,\r\n    2\r\n  ],\r\n  \"b\": {}\r\n}");
}

}  // namespace

namespace {

// A name waits for its value; it comes out in the layout set when the value is written, however
// long the name and the value are, and stays readable as it was given until then.
TEST(XJSONWriterTest, PendingNameFollowsLayoutAndGrowth) {
    struct Case {
        const char* name;
        int indentBefore;
        int indentAfter;
        std::string member;
        std::string value;
        std::string text;
    };
    // Names and values far larger than any short text check that the held name and the output grow
    // as needed.
    const std::string longName(50000, 'n');
    const std::string longValue(100000, 'v');
    const std::vector<Case> cases = {
        {"compact", 0, 0, "a", "x", R"({"b":1,"a":"x"})"},
        {"indent set while pending", 0, 2, "a", "x", "{\"b\":1,\r\n  \"a\": \"x\"\r\n}"},
        {"indent dropped while pending", 2, 0, "a", "x", "{\r\n  \"b\": 1,\"a\":\"x\"}"},
        {"escaped name", 0, 0, "\xC3\xA9", "x", R"({"b":1,"\u00E9":"x"})"},
        {"long name", 0, 0, longName, "x", "{\"b\":1,\"" + longName + "\":\"x\"}"},
        {"long value", 0, 0, "a", longValue, "{\"b\":1,\"a\":\"" + longValue + "\"}"},
        {"long both, indented", 0, 1, longName, longValue,
         "{\"b\":1,\r\n \"" + longName + "\": \"" + longValue + "\"\r\n}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        {
            XJSONWriter w(text);
            w.SetIndentLength(c.indentBefore);
            w.WriteBeginObject().WriteName("b").WriteInteger(1).WriteName(c.member);
            // PendingName returns the name as given, unescaped, until a value takes it, and
            // changing the indent does not alter it.
            EXPECT_EQ(w.PendingName(), c.member);
            // The layout in force when the value is written decides the line break and blank
            // around the name: indent set here breaks the line before "a" even though "b" went out
            // compact.
            w.SetIndentLength(c.indentAfter);
            EXPECT_EQ(w.PendingName(), c.member);
            EXPECT_EQ(w.CurrentFullName(), "root." + c.member);
            w.WriteString(c.value);
            // Writing the value clears the pending name, while CurrentFullName keeps it.
            EXPECT_EQ(w.PendingName(), "");
            EXPECT_EQ(w.CurrentFullName(), "root." + c.member);
            w.WriteEndObject();
        }
        EXPECT_EQ(text, c.text);
    }
}

// A name refused by its value leaves nothing behind, and the writer goes on after the error.
TEST(XJSONWriterTest, RefusedNameLeavesNoText) {
    // A name in an array is not refused by WriteName itself; its value throws ECannotWriteName.
    std::string text;
    {
        XJSONWriter w(text);
        w.WriteBeginArray().WriteName("a");
        EXPECT_EQ(w.PendingName(), "a");
        EXPECT_THROW(w.WriteInteger(1), XJSONWriter::ECannotWriteName);
        // The name is still pending after the refusal, so closing the array or giving another name
        // throws EMissingValue, and "a" never reaches the text.
        EXPECT_THROW(w.WriteEndArray(), XJSONWriter::EMissingValue);
        EXPECT_THROW(w.WriteName("b"), XJSONWriter::EMissingValue);
    }
    EXPECT_EQ(text, "[");

    text.clear();
    {
        XJSONWriter w(text);
        w.WriteBeginObject().WriteName("a");
        // After EMissingValue the name "a" is still pending, so the next value completes the
        // member normally.
        EXPECT_THROW(w.WriteEndObject(), XJSONWriter::EMissingValue);
        w.WriteInteger(1).WriteEndObject();
    }
    EXPECT_EQ(text, R"({"a":1})");
}

}  // namespace

namespace {

// Texts and names of every short length, plain or with one byte to escape at any place, come out
// the same as the long way writes them.
TEST(XJSONWriterTest, ShortTextsEscapeAtEveryPlace) {
    // Each special byte with the escape expected for it; 0xFF is not UTF-8 and becomes the
    // replacement character.
    const std::vector<std::pair<std::string, std::string>> specials = {
        {"\"", R"(\u0022)"},       {"\\", R"(\u005C)"},
        {"\n", R"(\u000A)"},       {std::string(1, '\0'), R"(\u0000)"},
        {"\xC3\xA9", R"(\u00E9)"}, {"\xFF", R"(\uFFFD)"}};
    // Every length from 0 to 18 with the special byte at every position covers short texts,
    // comparing names and values against the expected escapes.
    for (std::size_t n = 0; n <= 18; ++n) {
        for (std::size_t at = 0; at <= n; ++at) {
            for (const auto& [raw, escaped] : specials) {
                // `at` == n: no special byte at all.
                const bool plain = at == n;
                std::string in(n, 'a');
                std::string want(n, 'a');
                if (!plain) {
                    in.replace(at, 1, raw);
                    want.replace(at, 1, escaped);
                }
                SCOPED_TRACE(std::to_string(n) + " at " + std::to_string(at) + " " + escaped);
                std::string text;
                {
                    XJSONWriter w(text);
                    w.WriteBeginObject();
                    // An empty name is refused, so an empty input is only written as the value of
                    // "z".
                    if (!in.empty()) w.WriteName(in).WriteString(in);
                    w.WriteName("z").WriteString(in).WriteEndObject();
                }
                const std::string member = in.empty() ? "" : "\"" + want + "\":\"" + want + "\",";
                EXPECT_EQ(text, "{" + member + "\"z\":\"" + want + "\"}");
                // The plain case gives the same text for every special, so it is run once.
                if (plain) break;
            }
        }
    }
}

}  // namespace

namespace {

// ASCII held as UTF-16 comes out as the same text in UTF-8 does, escapes at every place of a
// block included.
TEST(XJSONWriterTest, AsciiFromUtf16AsFromUtf8) {
    // Lengths 0 to 40 with a special at every position; the string is written as first array item,
    // as a later item after a comma, and as a member value.
    for (std::size_t n = 0; n <= 40; ++n) {
        for (std::size_t at = 0; at <= n; ++at) {
            for (const char special : {'"', '\\', '\n', '\x1F', '\x7F'}) {
                std::string narrow(n, 'b');
                if (at < n) narrow[at] = special;
                // Each char is widened to one UTF-16 unit; all are below 0x80, so the wide text
                // holds the same characters.
                const std::u16string wide(narrow.begin(), narrow.end());
                ASSERT_TRUE(kq::json::IsAscii(wide));
                std::string fromWide;
                std::string fromNarrow;
                {
                    XJSONWriter w(fromWide);
                    w.WriteBeginArray();
                    // First item and a later one: each is written its own way.
                    EXPECT_TRUE(w.WriteAsciiString(wide));
                    EXPECT_TRUE(w.WriteAsciiString(wide));
                    w.WriteBeginObject().WriteName("m");
                    EXPECT_TRUE(w.WriteAsciiString(wide));
                    w.WriteEndObject().WriteEndArray();
                }
                {
                    XJSONWriter w(fromNarrow);
                    w.WriteBeginArray().WriteString(narrow).WriteString(narrow);
                    w.WriteBeginObject().WriteName("m").WriteString(narrow);
                    w.WriteEndObject().WriteEndArray();
                }
                EXPECT_EQ(fromWide, fromNarrow) << n << " at " << at;
                if (at == n) break;
            }
        }
    }
    // A single unit at 0x80 or above makes the text non-ASCII.
    EXPECT_FALSE(kq::json::IsAscii(u"ab\u00E9"));
    EXPECT_FALSE(kq::json::IsAscii(u"\u0080"));
}

// A text with a unit beyond ASCII anywhere is refused wherever it stands, leaves nothing behind,
// and the writer goes on as if it had not been offered.
TEST(XJSONWriterTest, NonAsciiFromUtf16IsRefusedWithoutTrace) {
    // Tried compact and indented, since a refused call must not leave a separator, line break or
    // indent behind in either layout.
    for (const int indent : {0, 2}) {
        for (std::size_t n = 1; n <= 40; ++n) {
            for (std::size_t at = 0; at < n; ++at) {
                // 0x80 is the lowest unit beyond ASCII; 0xD83D is a lone high surrogate.
                for (const char16_t unit : {u'\u0080', u'\u00E9', u'\u20AC', u'\xD83D'}) {
                    std::u16string wide(n, u'b');
                    wide[at] = unit;
                    std::string refused;
                    std::string plain;
                    // The same calls run twice, once with refused WriteAsciiString calls mixed in;
                    // the writer is destroyed at the end of each pass, so both texts are complete
                    // before they are compared.
                    for (std::string* text : {&refused, &plain}) {
                        XJSONWriter w(*text);
                        w.SetIndentLength(indent);
                        w.WriteBeginArray();
                        if (text == &refused) {
                            EXPECT_FALSE(w.WriteAsciiString(wide));
                        }
                        w.WriteInteger(1);
                        if (text == &refused) {
                            EXPECT_FALSE(w.WriteAsciiString(wide));
                        }
                        w.WriteBeginObject().WriteName("m");
                        if (text == &refused) {
                            // The refusal keeps the pending name "m", which the following
                            // WriteInteger(2) then takes.
                            EXPECT_FALSE(w.WriteAsciiString(wide));
                        }
                        w.WriteInteger(2).WriteEndObject().WriteEndArray();
                    }
                    EXPECT_EQ(refused, plain) << indent << " " << n << " at " << at;
                }
            }
        }
    }
}

}  // namespace
