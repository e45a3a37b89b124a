// The request record: query-string rules and the JSON views of a reply.
#include "app/device/http_request.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// One query-string row: items as QSstring takes them, one per line, and the query and full URL
// expected from them.
struct QueryCase {
    const char* name;
    QString qsText;  // items, one per line, as QSstring takes them
    QString queryString;
    QString fullURL;
};

// With no items, the full URL gets no "?". An item with no "=" becomes a bare "=", so "flag" gives
// "=&b=2". A value may itself contain "=".
const QueryCase kQueryCases[] = {
    {"NoItems", "", "", "http://h/p"},
    {"TwoItems", "a=1\nb=2", "a=1&b=2", "http://h/p?a=1&b=2"},
    {"ValueWithEquals", "k=a=b", "k=a=b", "http://h/p?k=a=b"},
    {"ItemWithoutEqualsBecomesEquals", "flag\nb=2", "=&b=2", "http://h/p?=&b=2"},
    {"EmptyValue", "a=", "a=", "http://h/p?a="},
};

class QueryStringTable : public ::testing::TestWithParam<QueryCase> {};

// QueryString is read twice to show that reading it does not change the stored text.
TEST_P(QueryStringTable, BuildsTheQueryAndTheFullURL) {
    const QueryCase& c = GetParam();
    THttpRequest request;
    request.setURL("http://h/p");
    request.setQSstring(c.qsText);
    EXPECT_EQ(request.QueryString(), c.queryString);
    EXPECT_EQ(request.QueryString(), c.queryString) << "a second read gives the same text";
    EXPECT_EQ(request.FullURL(), c.fullURL);
}

INSTANTIATE_TEST_SUITE_P(Items, QueryStringTable, ::testing::ValuesIn(kQueryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Passing true percent-encodes the value, while without it the text goes in raw. Booleans become
// "true" or "false", and integers become decimal text with their sign. QSstring joins the items
// with newlines.
TEST(THttpRequest, AddFormsItemsFromTextsBooleansAndIntegers) {
    THttpRequest request;
    request.Add("s", "a b&c", true);
    request.Add("raw", "a b");
    request.Add("on", true);
    request.Add("off", false);
    request.Add("n", -42);
    EXPECT_EQ(request.QueryItems,
              (QStringList{"s=a%20b%26c", "raw=a b", "on=true", "off=false", "n=-42"}));
    EXPECT_EQ(request.QSstring(), "s=a%20b%26c\nraw=a b\non=true\noff=false\nn=-42");
}

// With no items left, MakeQS returns the text it built last time, yet QueryString gives an empty
// string; the two views differ here.
TEST(THttpRequest, MakeQSKeepsTheStoredTextWhenThereAreNoItems) {
    THttpRequest request;
    request.Add("a", 1);
    EXPECT_EQ(request.MakeQS(), "a=1");
    request.QueryItems.clear();
    EXPECT_EQ(request.MakeQS(), "a=1");
    EXPECT_EQ(request.QueryString(), "");
}

// EnableSave follows whether a save file is set: a non-empty name turns it on, an empty name turns
// it off.
TEST(THttpRequest, SaveFileSwitchesEnableSave) {
    THttpRequest request;
    request.setSaveFile("x.bin");
    EXPECT_TRUE(request.EnableSave());
    request.setSaveFile("");
    EXPECT_FALSE(request.EnableSave());
}

// A null field means that view gives null for this reply.
struct JsonCase {
    const char* name;
    const char* reply;
    nlohmann::json object;       // GetRJO
    nlohmann::json array;        // GetRJA
    nlohmann::json firstObject;  // GetaRJO
};

// GetRJO is non-null only for an object. GetRJA is non-null for any array, including an empty one
// and an array of numbers. GetaRJO gives the first element only when it is an object. Text that is
// not JSON, empty text and a cut-off object give null in all three views; the test expects null,
// not an exception.
const JsonCase kJsonCases[] = {
    {"Object", R"({"a":1})", {{"a", 1}}, nullptr, nullptr},
    {"ArrayOfObjects",
     R"([{"a":1},{"b":2}])",
     nullptr,
     nlohmann::json::parse(R"([{"a":1},{"b":2}])"),
     {{"a", 1}}},
    {"EmptyArray", "[]", nullptr, nlohmann::json::array(), nullptr},
    {"ArrayOfNumbers", "[1,2]", nullptr, {1, 2}, nullptr},
    {"NotJson", "0101", nullptr, nullptr, nullptr},
    {"Empty", "", nullptr, nullptr, nullptr},
    {"TruncatedObject", R"({"a":)", nullptr, nullptr, nullptr},
};

class JsonViewTable : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonViewTable, GivesNullForAReplyOfAnotherKind) {
    const JsonCase& c = GetParam();
    THttpRequest request;
    request.setRString(QString::fromUtf8(c.reply));
    EXPECT_EQ(request.GetRJO(), c.object);
    EXPECT_EQ(request.GetRJA(), c.array);
    EXPECT_EQ(request.GetaRJO(), c.firstObject);
}

INSTANTIATE_TEST_SUITE_P(Replies, JsonViewTable, ::testing::ValuesIn(kJsonCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A new reply text must replace whatever view was built from the old one, so the second read sees
// 2.
TEST(THttpRequest, ANewReplyReplacesTheCachedViews) {
    THttpRequest request;
    request.setRString(R"({"a":1})");
    EXPECT_EQ(request.GetRJO().at("a"), 1);
    request.setRString(R"({"a":2})");
    EXPECT_EQ(request.GetRJO().at("a"), 2);
}

}  // namespace
