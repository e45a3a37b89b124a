// The front end's white-space strip: string literals kept, the rest of the white space removed,
// in one pass whatever the text holds.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/regex/pcre2_pattern.h"
#include "xlib/jserial/json_strip.h"

namespace {

using kq::jserial::StripJsonWhitespace;
using kq::jserial::StripWork;

struct StripCase {
    const char* name;
    std::string text;
    std::string stripped;
};

TEST(JsonStrip, Table) {
    const std::vector<StripCase> cases = {
        {"blanks between tokens", "{ \"a\" : 1 ,\t\"b\" : [ 1 , 2 ] }", R"({"a":1,"b":[1,2]})"},
        {"every ASCII white-space character", "{\r\n\t\v\f \"a\":1}", R"({"a":1})"},
        {"blanks inside a literal stay", R"({"a b" : "c  d"})", R"({"a b":"c  d"})"},
        {"escaped quote inside a literal", R"(["a\" b" , 1])", R"(["a\" b",1])"},
        {"escaped backslash ends a literal", R"(["a\\" , "b c"])", R"(["a\\","b c"])"},
        {"a tab and a line feed inside a literal stay", "[\"a\tb\nc\"]", "[\"a\tb\nc\"]"},
        {"numbers next to each other join", "47 47", "4747"},
        {"other Unicode spaces stay", "[1,\xC2\xA0 2,\xE2\x80\xA8 3]",
         "[1,\xC2\xA0"
         "2,\xE2\x80\xA8"
         "3]"},
        {"an unclosed literal loses its blanks", "[\"a b ", "[\"ab"},
        {"a backslash before a line feed breaks the literal", "[\"a\\\nb c\"]", "[\"a\\bc\"]"},
        {"a backslash before a Unicode line break too",
         "[\"a\\\xE2\x80\xA8"
         "b c\"]",
         "[\"a\\\xE2\x80\xA8"
         "bc\"]"},
        {"a backslash before a blank is an escape", "[\"a\\ b\"]", "[\"a\\ b\"]"},
        {"a backslash at the very end", "[\"a b\\", "[\"ab\\"},
        {"escaped quotes of an unclosed literal are plain quotes", "[\"a\\\" b\\\" c",
         "[\"a\\\"b\\\"c"},
        {"the quote after a broken literal opens one of its own", "\"a\\\n\" x \"b c\"",
         "\"a\\\" x \"bc\""},
        {"empty", "", ""},
        {"white space only", " \r\n\t", ""},
        {"bytes that are not UTF-8", "[ \"\xFF\" ]", "[\"\xEF\xBF\xBD\"]"},
    };
    for (const auto& c : cases) EXPECT_EQ(StripJsonWhitespace(c.text), c.stripped) << c.name;
}

// The rules are those of one regular-expression replacement; random short texts made of the
// characters that matter give the same result both ways.
TEST(JsonStrip, SameResultAsTheReplacement) {
    const kq::regex::Pattern pattern(R"(("(?:[^"\\]|\\.)*")|\s+)",
                                     kq::regex::PatternOptions{.utf = true, .anyNewline = true});
    const std::vector<std::string> pieces = {
        "\"", "\\", " ",        "\t",           "\n",       "\r",      "\v",
        "\f", "a",  "\xC3\xA9", "\xE2\x80\xA8", "\xC2\x85", "\xC2\xA0"};
    std::mt19937 random(27);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 24);
        for (int k = 0; k < length; ++k) text += pieces[random() % pieces.size()];
        const std::string expected =
            pattern.substitute(text, "$1", {.global = true, .notEmpty = true});
        ASSERT_EQ(StripJsonWhitespace(text), expected) << "text: " << text;
    }
}

TEST(JsonStrip, LongLiteralsAndLongRuns) {
    const std::string literal = "\"" + std::string(200000, 'x') + " y\"";
    EXPECT_EQ(StripJsonWhitespace("[ " + literal + " ]"), "[" + literal + "]");
    EXPECT_EQ(StripJsonWhitespace(std::string(100000, ' ') + "1"), "1");
    // No bound of its own: a literal of two million characters is kept whole.
    const std::string longest = "[\"" + std::string(2000000, 'x') + " \"]";
    EXPECT_EQ(StripJsonWhitespace(longest), longest);
}

// An unclosed literal full of escaped quotes: every quote in it starts a literal that never
// closes. Each byte is looked at a bounded number of times, at 40, 80 and 160 KB alike.
TEST(JsonStrip, MalformedTextIsStrippedInLinearWork) {
    for (const std::size_t kb : {40u, 80u, 160u}) {
        std::string text = "{\"classes\":[{\"name\":\"";
        while (text.size() < kb * 1024) text += "\\\" ";
        StripWork work;
        const std::string stripped = StripJsonWhitespace(text, work);
        std::string expected = text;
        std::erase(expected, ' ');
        EXPECT_EQ(stripped, expected) << kb;
        EXPECT_LE(work.bytesLooked, 3 * text.size()) << kb << " KB";
    }
    // The same with a line break behind each escape, which stops every scan early.
    std::string breaks = "[\"";
    while (breaks.size() < 160 * 1024) breaks += "\\\"\\\n";
    StripWork work;
    StripJsonWhitespace(breaks, work);
    EXPECT_LE(work.bytesLooked, 3 * breaks.size());
}

}  // namespace
