/*
 * Checks the token reader through its public calls and pins each observed result. Drive walks a
 * whole document with Peek and the matching Read call, spelling each token and the object paths.
 * ErrorClass turns a thrown error into its class name, so one table can pin both token streams and
 * failures. The later tests cover several behaviours: numeric and text conversions, and that a
 * failed read leaves the token for another read or a skip. They also cover SkipValue over nested
 * values, the non-consuming peeks, dotted object paths and ChopName, depth and number-length
 * limits, views into the input, ownership of the input, and the character source underneath.
 */
#include "xlib/json/tokens/json_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using kq::json::EConvertError;
using kq::json::XJSONError;

namespace {

// Class name of a reader error, so the tables can state the class beside the message.
std::string ErrorClass(const std::exception& e) {
    using R = XJSONReader;
    // The checks return on the first match, so their order decides the name wherever one error
    // class derives from another; EConvertError and XJSONError are tried last.
    if (dynamic_cast<const R::EInvalidStateException*>(&e)) return "EInvalidStateException";
    if (dynamic_cast<const R::EUnterminatedArray*>(&e)) return "EUnterminatedArray";
    if (dynamic_cast<const R::EUnterminatedObject*>(&e)) return "EUnterminatedObject";
    if (dynamic_cast<const R::ENameExpected*>(&e)) return "ENameExpected";
    if (dynamic_cast<const R::EColonExpected*>(&e)) return "EColonExpected";
    if (dynamic_cast<const R::EMultipleRootNotAllowed*>(&e)) return "EMultipleRootNotAllowed";
    if (dynamic_cast<const R::EExpectedValue*>(&e)) return "EExpectedValue";
    if (dynamic_cast<const R::EObjectOrArrayExpected*>(&e)) return "EObjectOrArrayExpected";
    if (dynamic_cast<const R::ETooManyDepthLevels*>(&e)) return "ETooManyDepthLevels";
    if (dynamic_cast<const R::EEndOfInputReached*>(&e)) return "EEndOfInputReached";
    if (dynamic_cast<const EConvertError*>(&e)) return "EConvertError";
    if (dynamic_cast<const XJSONError*>(&e)) return "XJSONError";
    // Any exception outside these classes shows as other, so an unexpected type still ends the
    // stream in a readable form.
    return "other";
}

// Reads the whole document token by token and spells the stream: objects with their full names,
// names, values (numbers by their text), then EOF; an error ends the stream as !Class:message.
std::string Drive(std::string_view json) {
    XJSONReader r(json);
    std::string out;
    try {
        for (;;) {
            // Peek alone decides the next call, so each row shows exactly which token kind the
            // reader reported at each point.
            switch (r.Peek()) {
                case jstoBeginObject:
                    r.ReadBeginObject();
                    // After ReadBeginObject fFullName is the dotted path of the object just
                    // entered, root at the top; after ReadEndObject it is the enclosing path, e.g.
                    // {"a":{"b":{}}} spells {root.a.b and then }root.a.
                    out += "{" + r.fFullName + " ";
                    break;
                case jstoEndObject:
                    r.ReadEndObject();
                    out += "}" + r.fFullName + " ";
                    break;
                case jstoBeginArray:
                    r.ReadBeginArray();
                    out += "[ ";
                    break;
                case jstoEndArray:
                    r.ReadEndArray();
                    out += "] ";
                    break;
                case jstoName:
                    out += "name:" + r.ReadName() + " ";
                    break;
                case jstoBoolean:
                    out += r.ReadBoolean() ? "true " : "false ";
                    break;
                case jstoNull:
                    r.ReadNull();
                    out += "null ";
                    break;
                case jstoText:
                    out += "str:" + r.ReadString() + " ";
                    break;
                case jstoNumber:
                    // Numbers go through ReadString, so the table shows them as written: 1E+5
                    // stays 1E+5 and -1.5e-3 keeps its form.
                    out += "num:" + r.ReadString() + " ";
                    break;
                case jstoEOF:
                    return out + "EOF";
            }
        }
    } catch (const std::exception& e) {
        // Tokens spelled before the error stay in front of it, so each row also shows how far
        // reading got.
        return out + "!" + ErrorClass(e) + ":" + e.what();
    }
}

// Messages shared by many rows of the table below.
const std::string kTopLevel = "!EObjectOrArrayExpected:Object or array expected as top-level value";
const std::string kBadValue = "!EExpectedValue:Value expected but invalid character found";
const std::string kEnd = "!EEndOfInputReached:End of JSON input reached.";

struct ReaderCase {
    std::string json;
    std::string tokens;
};

TEST(XJSONReaderTest, InputsGiveTokenStreamsOrErrors) {
    const std::vector<ReaderCase> cases = {
        {"", kTopLevel},
        {" \r\n\t", kTopLevel},
        {R"("x")", kTopLevel},
        {"1", kTopLevel},
        {"true", kTopLevel},
        {"{}", "{root }root EOF"},
        {"[]", "[ ] EOF"},
        {" [ ] \n", "[ ] EOF"},
        {R"({"a":1,})", "{root name:a num:1 !ENameExpected:Name expected"},
        {"[1,]", "[ num:1 " + kBadValue},
        {R"({"a" 1})", "{root name:a !EColonExpected:Colon expected"},
        {R"({"a":1 "b":2})", "{root name:a num:1 !EUnterminatedObject:Unterminated object"},
        {"[1 2]", "[ num:1 !EUnterminatedArray:Unterminated array"},
        {R"({"a":1,"b":[1,2]})", "{root name:a num:1 name:b [ num:1 num:2 ] }root EOF"},
        {"{ \"a\" :\r\n 1 ,\t\"b\" : [ 1 ,\f2 ]\n}",
         "{root name:a num:1 name:b [ num:1 num:2 ] }root EOF"},
        {R"({"a":"  x"})", "{root name:a str:  x }root EOF"},
        {"[TRUE,False,nULL]", "[ true false null ] EOF"},
        {R"({"a":NULL})", "{root name:a null }root EOF"},
        {"[truex]", "[ " + kBadValue},
        {"[nul}", "[ " + kBadValue},
        {"[fals", "[ " + kEnd},
        {"[01]", "[ " + kBadValue},
        {"[-]", "[ " + kBadValue},
        {"[0,-0,0.5,1e5,1E+5,-1.5e-3]", "[ num:0 num:0 num:0.5 num:1e5 num:1E+5 num:-1.5e-3 ] EOF"},
        {"[1.]", "[ " + kBadValue},
        {"[1e+]", "[ " + kBadValue},
        {"[12a]", "[ " + kBadValue},
        {"[1-2]", "[ " + kBadValue},
        {"[1", "[ " + kEnd},
        {"[,1]", "[ " + kBadValue},
        {R"({"a":})", "{root name:a " + kBadValue},
        {"{,}", "{root !ENameExpected:Name expected"},
        {"{\"a\":1", "{root name:a " + kEnd},
        {"{\"a\":1 ", "{root name:a num:1 !EUnterminatedObject:Unterminated object"},
        {"[\"x\"", "[ str:x !EUnterminatedArray:Unterminated array"},
        {"[1:2]", "[ num:1 !EUnterminatedArray:Unterminated array"},
        {"[1}", "[ num:1 !EUnterminatedArray:Unterminated array"},
        {R"({"a":1])", "{root name:a num:1 !EUnterminatedObject:Unterminated object"},
        {"[1;2]", "[ num:1 !EUnterminatedArray:Unterminated array"},
        {"{}{}", "{root }root !EMultipleRootNotAllowed:Multiple root values not allowed"},
        {"[] x", "[ ] !EMultipleRootNotAllowed:Multiple root values not allowed"},
        {R"({"a":{"b":{}}})", "{root name:a {root.a name:b {root.a.b }root.a }root }root EOF"},
        {R"([{"a":{}},{}])", "[ {root name:a {root.a }root }root {root }root ] EOF"},
        // Escapes: the writer's spelling, the usual two-character ones, and bad ones.
        {R"(["a\u0022b"])", "[ str:a\"b ] EOF"},
        {R"(["a\"b","\\\/\b\f\n\r\t"])", "[ str:a\"b str:\\/\b\f\n\r\t ] EOF"},
        {R"(["\u00e9\u00E9"])", "[ str:\xC3\xA9\xC3\xA9 ] EOF"},
        {R"(["\uD83D\uDE00"])", "[ str:\xF0\x9F\x98\x80 ] EOF"},
        {R"(["\uD83D"])", "[ str:\xEF\xBF\xBD ] EOF"},
        {"[\"\xC3\xA9\"]", "[ str:\xC3\xA9 ] EOF"},
        {R"(["\x41"])", "[ !XJSONError:Invalid code at position 1"},
        {R"(["ab\u12"])", "[ !XJSONError:Invalid code at position 3"},
        {R"(["ab\u12G4"])", "[ !XJSONError:Invalid code at position 3"},
        {R"({"\u0041\"":1})", "{root name:A\" num:1 }root EOF"},
        // An unterminated string is an error, not a value.
        {R"(["abc)", "[ " + kEnd},
        {R"(["abc\"])", "[ " + kEnd},
        {R"({"a)", "{root " + kEnd},
    };
    // SCOPED_TRACE names the input, so a failing row shows which JSON produced it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(Drive(c.json), c.tokens);
    }
}

TEST(XJSONReaderTest, Int64Boundaries) {
    // The first two are the int64 limits, the next two lie one past them, and the last is text
    // holding the too-large number.
    XJSONReader r(
        "[9223372036854775807,-9223372036854775808,9223372036854775808,"
        "-9223372036854775809,\"9223372036854775808\"]");
    r.ReadBeginArray();
    EXPECT_EQ(r.ReadInt64(), INT64_MAX);
    EXPECT_EQ(r.ReadInt64(), INT64_MIN);
    // One past the largest: a number token, not a wrapped or clamped integer.
    EXPECT_THROW(r.ReadInt64(), XJSONReader::EInvalidStateException);
    // The kept token is then read as a double, giving 2 to the 63rd exactly.
    EXPECT_EQ(r.ReadDouble(), std::ldexp(1.0, 63));
    // The same holds one below the smallest int64: refused, then read as a double.
    EXPECT_THROW(r.ReadInt64(), XJSONReader::EInvalidStateException);
    EXPECT_EQ(r.ReadDouble(), -std::ldexp(1.0, 63));
    // A quoted number out of range also fails without being consumed, and ReadString then gives
    // its text.
    EXPECT_THROW(r.ReadInt64(), XJSONReader::EInvalidStateException);
    EXPECT_EQ(r.ReadString(), "9223372036854775808");
    r.ReadEndArray();
    // Eof right after the closing bracket shows that no token was skipped or read twice.
    EXPECT_TRUE(r.Eof());
}

TEST(XJSONReaderTest, ReadIntegerOutOfRangeKeepsTokenForWiderRead) {
    XJSONReader r("[2147483648,-2147483648,2147483647]");
    r.ReadBeginArray();
    try {
        // 2147483648 is one past INT32_MAX, so ReadInteger refuses it.
        r.ReadInteger();
        FAIL() << "no error";
    } catch (const XJSONReader::EInvalidStateException& e) {
        EXPECT_STREQ(e.what(), "Invalid Json parser state. Expected state: 11 ");
        // The error carries jstInt64 in Expected, and the message prints state 11 for it.
        EXPECT_EQ(e.Expected, jstInt64);
    }
    // The token is still there, so the wider read consumes it.
    EXPECT_EQ(r.ReadInt64(), 2147483648LL);
    // -2147483648 is INT32_MIN and fits.
    EXPECT_EQ(r.ReadInteger(), INT32_MIN);
    EXPECT_EQ(r.ReadInteger(), INT32_MAX);
}

struct NumericCase {
    std::string value;    // as it stands in the array
    std::string integer;  // ReadInteger result or error message
    std::string after;    // what ReadString gives after a failed read ("" when none)
};

TEST(XJSONReaderTest, ReadIntegerConversions) {
    const std::string kState11 = "Invalid Json parser state. Expected state: 11 ";
    // ReadInteger takes quoted numbers, surrounding spaces and integral values in decimal or
    // exponent form such as 1e3. A fraction or a value beyond int32 throws the state error, and
    // text that is no number throws a message naming that text.
    const std::vector<NumericCase> cases = {
        {R"("12")", "12", ""},
        {R"(" 12 ")", "12", ""},
        {"1.0", "1", ""},
        {"1e3", "1000", ""},
        {R"("-7.0")", "-7", ""},
        {"1.5", kState11, "1.5"},
        {R"("abc")", "'abc' is not a valid floating point value", "abc"},
        {R"("")", "'' is not a valid floating point value", ""},
        {R"("nan")", "'nan' is not a valid floating point value", "nan"},
        {R"("inf")", "'inf' is not a valid floating point value", "inf"},
        {"3e9", kState11, "3e9"},
        {R"("3000000000")", kState11, "3000000000"},
        {"true", kState11, ""},
        {"null", kState11, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Each value is followed by 5, so the final read proves the reader stands on the next
        // element after a success, after a read of the kept text or after a skip.
        XJSONReader r("[" + c.value + ",5]");
        r.ReadBeginArray();
        std::string got;
        bool failed = false;
        try {
            got = std::to_string(r.ReadInteger());
        } catch (const XJSONError& e) {
            got = e.what();
            failed = true;
        }
        EXPECT_EQ(got, c.integer);
        if (failed) {
            // An empty after marks rows where the value is skipped instead of read as text; this
            // includes the empty-string row.
            if (c.after.empty()) {
                r.SkipValue();
            } else {
                EXPECT_EQ(r.ReadString(), c.after);
            }
        }
        // Whatever happened, the next value is the next element.
        EXPECT_EQ(r.ReadInteger(), 5);
    }
}

TEST(XJSONReaderTest, ReadDoubleConversions) {
    // Mixes numbers, quoted numbers and texts that do not convert; 1e999 lies beyond the double
    // range and 1,5 uses a comma.
    XJSONReader r(R"([0.5,-1.5e-3,"2.25",7,"x",1e999,"1,5",8])");
    r.ReadBeginArray();
    EXPECT_EQ(r.ReadDouble(), 0.5);
    EXPECT_EQ(r.ReadDouble(), -1.5e-3);
    EXPECT_EQ(r.ReadDouble(), 2.25);
    EXPECT_EQ(r.ReadDouble(), 7.0);
    // The failed conversion leaves the text token for Peek to report.
    EXPECT_THROW(r.ReadDouble(), EConvertError);
    EXPECT_EQ(r.Peek(), jstoText);
    r.SkipValue();
    // Overflow throws as well, and the number's text can still be read afterwards.
    EXPECT_THROW(r.ReadDouble(), EConvertError);
    EXPECT_EQ(r.ReadString(), "1e999");
    // The decimal point is always ".".
    EXPECT_THROW(r.ReadDouble(), EConvertError);
    r.SkipValue();
    // After the skip the reader is on 8, the last element.
    EXPECT_EQ(r.ReadDouble(), 8.0);
    r.ReadEndArray();
}

TEST(XJSONReaderTest, FailedReadKeepsTokenPeeked) {
    // Each member is first read the wrong way, and every failure must leave the token so that the
    // right read or a skip still works.
    XJSONReader r(R"({"b":"true","n":[1],"s":"a\qb","t":true})");
    // At the start the next token is an object, so an array read fails without consuming it.
    EXPECT_THROW(r.ReadBeginArray(), XJSONReader::EInvalidStateException);
    r.ReadBeginObject();
    // The name token is not a text value, so ReadString fails there.
    EXPECT_THROW(r.ReadString(), XJSONReader::EInvalidStateException);
    EXPECT_EQ(r.ReadName(), "b");
    try {
        r.ReadBoolean();
        FAIL() << "quoted true is no Boolean";
    } catch (const XJSONReader::EInvalidStateException& e) {
        EXPECT_STREQ(e.what(), "Invalid Json parser state. Expected state: 5 ");
    }
    // The quoted true is then read as the text it is.
    EXPECT_EQ(r.ReadString(), "true");
    EXPECT_EQ(r.ReadName(), "n");
    // ReadNull on an array fails, and SkipValue then passes the whole array.
    EXPECT_THROW(r.ReadNull(), XJSONReader::EInvalidStateException);
    r.SkipValue();
    EXPECT_EQ(r.ReadName(), "s");
    // The bad escape \q throws an XJSONError, and a second try fails the same way because the
    // token was not consumed.
    EXPECT_THROW(r.ReadString(), XJSONError);
    EXPECT_THROW(r.ReadString(), XJSONError);  // still there
    r.SkipValue();
    EXPECT_EQ(r.ReadName(), "t");
    EXPECT_TRUE(r.ReadBoolean());
    // HasNext is false before the closing brace, so a member loop can end on it.
    EXPECT_FALSE(r.HasNext());
    r.ReadEndObject();
    EXPECT_TRUE(r.Eof());
}

TEST(XJSONReaderTest, SkipValueSkipsNestedValuesAndKeepsNames) {
    // The value of a holds a closing brace inside a string and a nested array, both of which
    // SkipValue must pass over.
    XJSONReader r(R"({"a":{"x":[1,{"y":"}"}],"z":null},"b":2})");
    r.ReadBeginObject();
    EXPECT_EQ(r.ReadName(), "a");
    // Skipping a's whole value leaves the path at root and keeps a as the deferred name.
    r.SkipValue();
    EXPECT_EQ(r.fFullName, "root");
    EXPECT_EQ(r.fDeferredName, "a");
    EXPECT_TRUE(r.HasNext());
    r.SkipValue();  // on a name: just the name
    // With the name b skipped, its value 2 is next.
    EXPECT_EQ(r.ReadInt64(), 2);
    EXPECT_FALSE(r.HasNext());
    // At the end of an object there is no value: the end stays for ReadEndObject.
    EXPECT_THROW(r.SkipValue(), XJSONReader::EExpectedValue);
    r.ReadEndObject();
    EXPECT_TRUE(r.Eof());
}

TEST(XJSONReaderTest, PeekNameDoesNotConsume) {
    XJSONReader r(R"({"na\u006De":"v\u0061l"})");
    r.ReadBeginObject();
    EXPECT_EQ(r.Peek(), jstoName);
    EXPECT_EQ(r.PeekName(), "name");
    EXPECT_EQ(r.ReadName(), "name");
    EXPECT_EQ(r.Peek(), jstoText);
    // PeekName also works on a text value and returns its decoded text.
    EXPECT_EQ(r.PeekName(), "val");
    EXPECT_EQ(r.ReadString(), "val");
    r.ReadEndObject();
}

TEST(XJSONReaderTest, PeekValueTextShowsTheValueAsWrittenWithoutConsumingIt) {
    // With a limit of 10, a longer text is cut after ten characters and marked with ..., and an
    // unterminated one gets a closing quote. Literals show in lower case, and an object or array
    // shows only its opening bracket.
    const std::pair<std::string, std::string> cases[] = {
        {R"(["yes"])", R"("yes")"},
        {R"(["\u0041\"b"])", R"("\u0041\"b")"},  // escapes stay as written
        {R"(["abcdefghijkl"])", R"("abcdefghij...")"},
        {R"(["abcdefghij"])", R"("abcdefghij")"},
        {R"(["a\\"])", R"("a\\")"},
        {R"(["no end)", R"("no end")"},
        {R"(["a\"])", R"("a\"]")"},  // the quote is escaped: no end either
        {"[500.5]", "500.5"},
        {"[-2147483649]", "-2147483649"},
        {"[9223372036854775808]", "9223372036854775808"},
        {"[TRUE]", "true"},
        {"[False]", "false"},
        {"[null]", "null"},
        {R"([{"a":1}])", "{"},
        {"[[1]]", "["},
    };
    for (const auto& [json, text] : cases) {
        XJSONReader r(json);
        r.ReadBeginArray();
        EXPECT_EQ(r.PeekValueText(10), text) << json;
        EXPECT_EQ(r.PeekValueText(10), text) << json;  // nothing was consumed
    }
    // A value kept as text after a failed numeric read shows that text.
    XJSONReader r(R"(["fast"])");
    r.ReadBeginArray();
    // A text that does not convert throws EConvertError and stays the current token.
    EXPECT_THROW(r.ReadInt64(), EConvertError);
    // Called without an argument, PeekValueText still shows the kept text with its quotes.
    EXPECT_EQ(r.PeekValueText(), R"("fast")");
    EXPECT_EQ(r.ReadString(), "fast");
}

TEST(XJSONReaderTest, ObjectInArrayTakesObjName) {
    // Sets by hand what a list reader would: no deferred name and an item name in fObjName.
    XJSONReader r(R"({"files":[{},{}]})");
    r.ReadBeginObject();
    r.ReadName();
    r.ReadBeginArray();
    r.fDeferredName.clear();
    r.fObjName = "files.Item1";
    r.ReadBeginObject();
    // The object's path joins root with the name given in fObjName.
    EXPECT_EQ(r.fFullName, "root.files.Item1");
    r.ReadEndObject();
    EXPECT_EQ(r.fFullName, "root.files");  // the caller restores its own path after a list
    r.fObjName.clear();
    r.ReadBeginObject();
    // With both names empty, the next object takes the path root.
    EXPECT_EQ(r.fFullName, "root");
}

TEST(XJSONReaderTest, ChopName) {
    XJSONReader r("{}");
    // ChopName drops the last dotted part but never goes below root; x.y and the empty path both
    // give root.
    EXPECT_EQ(r.ChopName("root"), "root");
    EXPECT_EQ(r.ChopName("root.a"), "root");
    EXPECT_EQ(r.ChopName("root.a.b"), "root.a");
    EXPECT_EQ(r.ChopName("x.y"), "root");
    EXPECT_EQ(r.ChopName(""), "root");
}

TEST(XJSONReaderTest, Depth255IsReadAnd256IsRefused) {
    // 255 opening brackets and their closers: the deepest nesting that is accepted.
    const std::string ok = std::string(255, '[') + std::string(255, ']');
    {
        XJSONReader r(ok);
        for (int i = 0; i < 255; ++i) r.ReadBeginArray();
        for (int i = 0; i < 255; ++i) r.ReadEndArray();
        EXPECT_TRUE(r.Eof());
    }
    {
        XJSONReader r(ok);
        // SkipValue walks the same depth and ends at EOF.
        r.SkipValue();
        EXPECT_TRUE(r.Eof());
    }
    const std::string deep = std::string(256, '[') + std::string(256, ']');
    {
        XJSONReader r(deep);
        for (int i = 0; i < 255; ++i) r.ReadBeginArray();
        try {
            // The 256th open fails with ETooManyDepthLevels.
            r.ReadBeginArray();
            FAIL() << "no error";
        } catch (const XJSONReader::ETooManyDepthLevels& e) {
            EXPECT_STREQ(e.what(), "Maximum level of nested structured reached.");
        }
    }
    {
        XJSONReader r(deep);
        // SkipValue applies the same limit on its own.
        EXPECT_THROW(r.SkipValue(), XJSONReader::ETooManyDepthLevels);
    }
}

TEST(XJSONReaderTest, NumberLengthLimit) {
    // 254 digits is the longest number text accepted, and ReadString returns it whole.
    const std::string longest(254, '1');
    XJSONReader ok("[" + longest + "]");
    ok.ReadBeginArray();
    EXPECT_EQ(ok.Peek(), jstoNumber);
    EXPECT_EQ(ok.ReadString(), longest);

    XJSONReader tooLong("[" + std::string(255, '1') + "]");
    tooLong.ReadBeginArray();
    // One more digit and Peek already refuses the value.
    EXPECT_THROW(tooLong.Peek(), XJSONReader::EExpectedValue);
}

// A text without escapes comes out as a view of the input, which is read where it stands; one
// with escapes, and a number, as a view of the reader's own text. The name is fDeferredName.
TEST(XJSONReaderTest, ViewsLookAtTheInputInPlace) {
    const std::string json = R"({"plain":"text","esc\u0041ped":"a\nb","n":-12,"x":1.5})";
    // json must stay alive and unchanged as long as r and the views taken from it are used.
    XJSONReader r{std::string_view(json)};
    r.ReadBeginObject();
    EXPECT_EQ(r.ReadNameView(), "plain");
    EXPECT_EQ(r.fDeferredName, "plain");
    const std::string_view text = r.ReadStringView();
    EXPECT_EQ(text, "text");
    // The plain text's view points into json itself.
    EXPECT_TRUE(text.data() > json.data() && text.data() < json.data() + json.size());
    EXPECT_EQ(r.ReadNameView(), "escAped");
    // The \n escape comes out as a real newline character.
    EXPECT_EQ(r.ReadStringView(), "a\nb");
    EXPECT_EQ(r.ReadNameView(), "n");
    // A number gives its text as written, sign included.
    EXPECT_EQ(r.ReadStringView(), "-12");
    EXPECT_EQ(r.ReadNameView(), "x");
    EXPECT_EQ(r.ReadStringView(), "1.5");
    r.ReadEndObject();
    EXPECT_TRUE(r.Eof());
}

TEST(XJSONReaderTest, KeepsAStringHandedOver) {
    std::string json = R"(["kept"])";
    // The moved-in string now belongs to the reader, so reassigning the source variable does not
    // change what is read.
    XJSONReader r(std::move(json));
    json.assign(R"(["other"])");
    r.ReadBeginArray();
    EXPECT_EQ(r.ReadString(), "kept");
}

// Numbers are gathered in one pass; what ReadDouble gives is what the full conversion of the
// text gives, to the last bit, also where the pass cannot take the value itself.
TEST(XJSONReaderTest, NumbersReadAsTheFullConversionGivesThem) {
    // These texts are chosen where a one-pass reading is easy to get wrong: integers beyond 2^53,
    // powers of ten, long fractions, negative zero, the smallest subnormal and the largest double.
    const std::string texts[] = {
        "0.1",
        "0.30000000000000004",
        "9007199254740993",
        "9007199254740993.0",
        "1e22",
        "1e23",
        "123e-22",
        "9007199254740992e-22",
        "-0.0",
        "-65.613616999999977",
        "1.7976931348623157e308",
        "4.9e-324",
        "1e-22",
        "0.1234567890123456789",
        "12345678901234567890",
        "2.2250738585072011e-308",
        "-1E+2",
        "3.14159265358979323846",
        "99999999.99999999",
        "0.000000000000000000001",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        XJSONReader r("[" + text + "]");
        r.ReadBeginArray();
        double want = 0;
        // std::from_chars serves as the full conversion to compare against.
        std::from_chars(text.data(), text.data() + text.size(), want);
        // Comparing bit patterns also tells -0.0 from 0.0, which == would not.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(r.ReadDouble()), std::bit_cast<std::uint64_t>(want));
    }
}

TEST(XJSONStreamReaderTest, CharacterSource) {
    // A character source over two bytes.
    XJSONStreamReader s(std::string_view("ab", 2));
    EXPECT_EQ(s.PeekChar(), 'a');
    EXPECT_EQ(s.ReadChar(), 'a');
    EXPECT_EQ(s.NextChar(), 'b');
    EXPECT_TRUE(s.Eof());
    // At the end ReadChar and PeekChar give the NUL character instead of throwing, while NextChar
    // throws.
    EXPECT_EQ(s.ReadChar(), '\0');
    EXPECT_EQ(s.PeekChar(), '\0');
    try {
        s.NextChar();
        FAIL() << "no error";
    } catch (const XJSONStreamReader::EEndOfInputReached& e) {
        EXPECT_STREQ(e.what(), "End of JSON input reached.");
    }
    // Backup steps back one character, so b is read again.
    s.Backup();
    EXPECT_EQ(s.ReadChar(), 'b');
    s.SetPosition(0);
    // MoveNext past the end does not throw and leaves the source at Eof.
    s.MoveNext(5);
    EXPECT_TRUE(s.Eof());
}

TEST(XJSONReaderTest, KeepsWorkingAfterStreamIsGone) {
    auto stream = std::make_unique<std::istringstream>(R"({"a":[1,"x"]})");
    // The reader is built from an istream that is destroyed before reading starts, so it must not
    // depend on the stream afterwards.
    XJSONReader r(*stream);
    stream.reset();
    // Drive on the same text gives the stream that the reads below walk by hand.
    EXPECT_EQ(Drive(R"({"a":[1,"x"]})"), "{root name:a [ num:1 str:x ] }root EOF");
    r.ReadBeginObject();
    EXPECT_EQ(r.ReadName(), "a");
    r.ReadBeginArray();
    EXPECT_EQ(r.ReadInteger(), 1);
    EXPECT_EQ(r.ReadString(), "x");
    r.ReadEndArray();
    r.ReadEndObject();
    EXPECT_TRUE(r.Eof());
}

}  // namespace
