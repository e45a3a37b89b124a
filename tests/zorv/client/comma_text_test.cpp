/*
 * Checks CommaText against a table: items holding a blank, comma, quote or control character are
 * double-quoted with inner quotes doubled, while UTF-8 letters stay bare.
 */
#include "zorv/client/comma_text.h"

#include <gtest/gtest.h>

using kq::log::CommaText;

namespace {

// A lone empty item is quoted so it differs from the empty list, but empty items among others stay
// bare.
TEST(CommaText, QuotesItemsTheReaderWouldSplitOrLose) {
    const struct {
        const char* name;
        std::vector<std::string> list;
        std::string text;
    } cases[] = {
        {"empty list", {}, ""},
        {"plain items", {"10.0.0.1", "fe80::1"}, "10.0.0.1,fe80::1"},
        {"blank", {"b c"}, "\"b c\""},
        {"comma", {"d,e"}, "\"d,e\""},
        {"quotes doubled", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {"control character", {"a\tb", "x\ny"}, "\"a\tb\",\"x\ny\""},
        {"lone empty item", {""}, "\"\""},
        {"empty items among others", {"a", "", "b", ""}, "a,,b,"},
        {"UTF-8 stays bare", {"Zürich"}, "Zürich"},
    };
    for (const auto& c : cases) EXPECT_EQ(CommaText(c.list), c.text) << c.name;
}

}  // namespace
