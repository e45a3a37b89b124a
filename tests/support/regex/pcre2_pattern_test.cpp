/*
 * Checks Pattern's substitution of groups in global and first-only modes, notEmpty, UTF and
 * any-newline matching, and that bad patterns and non-UTF-8 subjects throw RegexError.
 */
#include "support/regex/pcre2_pattern.h"

#include <gtest/gtest.h>

namespace {

using kq::regex::Pattern;
using kq::regex::RegexError;

TEST(Pcre2Pattern, SubstitutesGroupsAndGrowsTheOutput) {
    const Pattern digits("([0-9]+)|-");
    // Each "-" match leaves group 1 unset, which inserts nothing because unsetEmpty is on by
    // default, so it becomes "<>".
    EXPECT_EQ(digits.substitute("a-12-b-345", "<$1>"), "a<><12><>b<><345>");
    // Only the first match, "12", is replaced, and by itself, so the text comes back unchanged.
    EXPECT_EQ(digits.substitute("12-a-3", "$1", {.global = false}), "12-a-3");
    EXPECT_EQ(digits.substitute("x", "$1"), "x");
}

TEST(Pcre2Pattern, NotEmptyAndNewlines) {
    const Pattern any("a*");
    // With notEmpty the empty matches of "a*" are skipped, so only "aa" becomes X.
    EXPECT_EQ(any.substitute("baab", "X", {.notEmpty = true}), "bXb");
    const Pattern dot("a.b", {.utf = true, .anyNewline = true});
    EXPECT_EQ(dot.substitute("a\xC3\xA9"
                             "b a\nb a\xE2\x80\xA8"
                             "b",
                             "X"),
              "X a\nb a\xE2\x80\xA8"
              "b");
}

TEST(Pcre2Pattern, Errors) {
    EXPECT_THROW(Pattern("(unclosed"), RegexError);
    const Pattern utf("x", {.utf = true});
    EXPECT_THROW(utf.substitute("\xFF", ""), RegexError);
    try {
        Pattern("a)");
    } catch (const RegexError& e) {
        // Offset 1 is the position of the unmatched ')'.
        EXPECT_NE(std::string(e.what()).find("at offset 1"), std::string::npos) << e.what();
    }
}

}  // namespace
