// The front end's white-space strip: one regular expression replacement, string literals kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/regex/pcre2_pattern.h"
#include "xlib/jserial/json_strip.h"

namespace {

using kq::jserial::StripJsonWhitespace;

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
        {"empty", "", ""},
        {"white space only", " \r\n\t", ""},
        {"bytes that are not UTF-8", "[ \"\xFF\" ]", "[\"\xEF\xBF\xBD\"]"},
    };
    for (const auto& c : cases) EXPECT_EQ(StripJsonWhitespace(c.text), c.stripped) << c.name;
}

TEST(JsonStrip, LongLiteralsAndLongRuns) {
    const std::string literal = "\"" + std::string(200000, 'x') + " y\"";
    EXPECT_EQ(StripJsonWhitespace("[ " + literal + " ]"), "[" + literal + "]");
    EXPECT_EQ(StripJsonWhitespace(std::string(100000, ' ') + "1"), "1");
    // Past the matcher's memory bound the strip fails rather than growing without end.
    EXPECT_THROW(StripJsonWhitespace("[\"" + std::string(2000000, 'x') + "\"]"),
                 kq::regex::RegexError);
}

}  // namespace
