// The container kinds of the property road: string, integer and double lists, string lists,
// dictionaries, plain lists, collections and bitmaps, written and read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/reflection/class_registry.h"
#include "x_kinds_classes.h"
#include "x_run.h"

namespace {

using xrun::Failures;
using xrun::Joined;
using xrun::Read;
using xrun::Write;

// Registers tXPart, tXPartEx and tXNested once for the suite, so items named by a class-type
// member in the data can be built by class name.
class XKindsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kq::refl::classRegistry().add<tXPart>();
        kq::refl::classRegistry().add<tXPartEx>();
        kq::refl::classRegistry().add<tXNested>();
    }
};

// Members appear in name order, not declaration order. Empty containers are [], while the empty
// bitmap and the null Missing list are both "".
constexpr const char* kEmptyKinds =
    R"({"Hosts":[],"Icon":"","Missing":"","Names":[],"Notes":[],"Ports":[],"Slots":[],)"
    R"("Tail":0,"Things":[],"Weights":[]})";

TEST_F(XKindsTest, EmptyContainersAreEmptyArraysAndAnEmptyImageIsAnEmptyText) {
    tXKinds kinds;
    EXPECT_EQ(Write(&kinds), kEmptyKinds);
}

// One filled container: the member it gives, without and with the class-type member.
struct WriteCase {
    const char* what;
    std::function<void(tXKinds&)> fill;
    std::string member;
    std::string memberWithType;  // empty: the same as `member`
};

TEST_F(XKindsTest, WriterTable) {
    const std::vector<WriteCase> cases = {
        {"generic string list: bare texts",
         [](tXKinds& k) {
             k.m_names.setLines({"a", "b\\c", QString::fromUtf8("\xC3\xA9")});
         },
         R"("Names":["a","b\u005Cc","\u00E9"])",
         {}},
        {"generic integer list: bare integers",
         [](tXKinds& k) {
             // -2147483647 - 1 spells the lowest int, because the literal 2147483648 does not fit
             // in int.
             k.m_ports.setValues({1, -2, 2147483647, -2147483647 - 1});
         },
         R"("Ports":[1,-2,2147483647,-2147483648])",
         {}},
        {"generic double list: bare numbers with a point",
         [](tXKinds& k) {
             k.m_weights.setValues({0.5, -1.25, 3, 0.1});
         },
         R"("Weights":[0.5,-1.25,3,0.1])",
         {}},
        {"string list object: its lines",
         [](tXKinds& k) {
             k.m_notes.setLines({"x", ""});
         },
         R"("Notes":["x",""])",
         {}},
        {"dictionary: one-member objects in the order of the keys; an empty slot is {}",
         [](tXKinds& k) {
             k.m_hosts.add("zeta")->m_port = 1;
             // The null slot is written as {}, and "zeta" stays before "alpha": the output follows
             // insertion order here.
             k.m_hosts.insert("alpha", nullptr);
         },
         R"("Hosts":[{"zeta":{"host":"localhost","port":1}},{"alpha":{}}])",
         R"("Hosts":[{"zeta":{"$type":"tXNested","host":"localhost","port":1}},{"alpha":{}}])"},
        {"plain list: items of any class, each an object",
         [](tXKinds& k) {
             k.m_things.append(std::make_unique<tXPart>());
             // A null item in a plain list is written as {}.
             k.m_things.append(nullptr);
             k.m_things.append(std::make_unique<tXNested>());
         },
         R"("Things":[{"name":"part","Value":7},{},{"host":"localhost","port":4747}])",
         R"("Things":[{"$type":"tXPart","name":"part","Value":7},{},)"
         R"({"$type":"tXNested","host":"localhost","port":4747}])"},
        {"collection: its items, each an object",
         [](tXKinds& k) {
             k.m_slots.add()->m_value = 1;
             k.m_slots.add()->m_name = "b";
         },
         R"("Slots":[{"name":"part","Value":1},{"name":"b","Value":7}])",
         R"("Slots":[{"$type":"tXPart","name":"part","Value":1},)"
         R"({"$type":"tXPart","name":"b","Value":7}])"},
        {"bitmap: two upper-case hexadecimal digits per byte",
         [](tXKinds& k) { k.m_icon.setData(QByteArray("\x89PNG\x00\xff", 6)); },
         R"("Icon":"89504E4700FF")",
         {}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        tXKinds kinds;
        c.fill(kinds);
        const std::string plain = Write(&kinds);
        EXPECT_TRUE(xrun::Contains(plain, c.member)) << plain;
        const std::string typed = Write(&kinds, "$type");
        const std::string withType = c.memberWithType.empty() ? c.member : c.memberWithType;
        EXPECT_TRUE(xrun::Contains(typed, withType)) << typed;
    }
}

// A container written as the root gives its bare array. A bitmap's text is not accepted as a
// top-level value, and the token writer throws XJSONError.
TEST_F(XKindsTest, ContainersWrittenAtTheTopAreTheirBareValues) {
    XStringList names;
    names.setLines({"a"});
    XIntegerList ports;
    ports.setValues({1, 2});
    TObjectDictionary<tXNested> hosts;
    hosts.add("h");
    XBitmap icon;
    icon.setData("AB");
    EXPECT_EQ(Write(&names), R"(["a"])");
    EXPECT_EQ(Write(&ports), "[1,2]");
    EXPECT_EQ(Write(&hosts), R"([{"h":{"host":"localhost","port":4747}}])");
    // A text is no top-level JSON value: the token writer refuses it.
    EXPECT_THROW(Write(&icon), kq::json::XJSONError);
}

// One member snippet read into a fresh object whose containers hold "old" values.
struct ReadCase {
    const char* what;
    std::string json;
    std::function<void(const tXKinds&)> check;
    std::vector<std::string> failures;  // exact failure lines; empty: none
};

// Puts one "old" value in every container, so a case can tell whether a read replaced or kept it.
void FillOld(tXKinds& k) {
    k.m_names.setLines({"old"});
    k.m_ports.setValues({9});
    k.m_weights.setValues({9.5});
    k.m_notes.setLines({"old"});
    k.m_hosts.add("old");
    k.m_things.append(std::make_unique<tXPart>());
    k.m_slots.add()->m_name = "old";
    k.m_icon.setData("old");
}

// Every container still holds what FillOld put in.
void AllOld(const tXKinds& k) {
    // Compares the whole written text with a freshly filled object. Copying m_tail first means a
    // Tail the case read does not break the comparison.
    tXKinds old;
    FillOld(old);
    old.m_tail = k.m_tail;
    EXPECT_EQ(Write(const_cast<tXKinds*>(&k)), Write(&old));
}

TEST_F(XKindsTest, ReaderTable) {
    // A member repeated in one JSON object is read each time in turn, so one case can try several
    // bad values for a property, each giving its own failure line. In the Icon case, "" is kept
    // without failure, "ABC" fails for its odd digit count, and "GG" and true fail too.
    const std::vector<ReadCase> cases = {
        {"value lists are emptied and refilled; null elements are skipped",
         R"({"Names":["x",null,2],"Ports":[1,"2",null,3.0],"Weights":[0.5,"1.5",null,2],)"
         R"("Notes":["n"],"Tail":1})",
         [](const tXKinds& k) {
             // null is dropped, the number 2 becomes the text "2", and "old" is gone because the
             // list is emptied before refilling.
             EXPECT_EQ(k.m_names.lines(), QStringList({"x", "2"}));
             // The string "2" and the number 3.0 are both taken as integers.
             EXPECT_EQ(k.m_ports.values(), QList<int>({1, 2, 3}));
             EXPECT_EQ(k.m_weights.values(), QList<double>({0.5, 1.5, 2}));
             EXPECT_EQ(k.m_notes.lines(), QStringList({"n"}));
             EXPECT_EQ(k.m_tail, 1);
         },
         {}},
        {"null and a missing member leave every container as it was",
         R"({"Names":null,"Ports":null,"Weights":null,"Notes":null,"Hosts":null,"Things":null,)"
         R"("Slots":null,"Icon":null})",
         AllOld,
         {}},
        {"a value that does not fit leaves its list as it was and fails alone",
         R"({"Ports":[1,"x"],"Weights":[1,true],"Names":[[]],"Ports":[2147483648],"Tail":2})",
         [](const tXKinds& k) {
             // Each of the four failures leaves its list with its old value, and Tail, read after
             // them, still becomes 2. The last Ports value 2147483648 is one past the int range.
             AllOld(k);
             EXPECT_EQ(k.m_tail, 2);
         },
         {"FAIL Ports ('x' is not a valid floating point value)  xreader.readproperty",
          "FAIL Weights (Invalid Json parser state. Expected state: 12 )  xreader.readproperty",
          "FAIL Names (Invalid Json parser state. Expected state: 8 )  xreader.readproperty",
          "FAIL Ports (Invalid Json parser state. Expected state: 11 )  xreader.readproperty"}},
        {"dictionary: each pair made new with constructor defaults, in the order of the text",
         R"({"Hosts":[{"b":{"port":1}},null,{"a":{}}]})",
         [](const tXKinds& k) {
             // Three elements give two pairs because null is skipped. "old" is removed, and "a"
             // read from {} gets constructor defaults such as host "localhost".
             ASSERT_EQ(k.m_hosts.count(), 2);
             EXPECT_EQ(k.m_hosts.keyAt(0), "b");
             EXPECT_EQ(k.m_hosts.valueAt(0)->m_port, 1);
             EXPECT_EQ(k.m_hosts.keyAt(1), "a");
             EXPECT_EQ(k.m_hosts.valueAt(1)->m_host, "localhost");
             EXPECT_FALSE(k.m_hosts.contains("old"));
         },
         {}},
        {"dictionary: a repeated or empty key, or two members in one pair, fail the whole value",
         R"({"Hosts":[{"a":{}},{"a":{}}],"Hosts":[{"":{}}],"Hosts":[{"a":{},"b":{}}],"Tail":3})",
         [](const tXKinds& k) {
             // A duplicate key, an empty key and a pair with two members each fail the whole Hosts
             // value, so the dictionary keeps "old" and Tail still becomes 3.
             AllOld(k);
             EXPECT_EQ(k.m_tail, 3);
         },
         {R"(FAIL Hosts (Duplicate dictionary key "a")  xreader.readproperty)",
          "FAIL Hosts (Empty dictionary key)  xreader.readproperty",
          "FAIL Hosts (Invalid Json parser state. Expected state: 2 )  xreader.readproperty"}},
        {"plain list: without a class-type member every item is a plain object",
         R"({"Things":[{"name":"x"},null,{}]})",
         [](const tXKinds& k) {
             // null is skipped. Without a class-type member, items are built as plain QObject.
             ASSERT_EQ(k.m_things.count(), 2);
             EXPECT_STREQ(k.m_things.itemAt(0)->metaObject()->className(), "QObject");
         },
         {}},
        {"collection: the collection makes the items, which take the values read",
         R"({"Slots":[{"Value":1},null,{"name":"b"}]})",
         [](const tXKinds& k) {
             // Items take only the members present: the first keeps the default name "part", and
             // the second keeps the default Value 7.
             ASSERT_EQ(k.m_slots.count(), 2);
             EXPECT_EQ(k.m_slots.at(0)->m_value, 1);
             EXPECT_EQ(k.m_slots.at(0)->m_name, "part");
             EXPECT_EQ(k.m_slots.at(1)->m_name, "b");
             EXPECT_EQ(k.m_slots.at(1)->m_value, 7);
         },
         {}},
        {"collection: an element that is no object leaves the collection as it was",
         R"({"Slots":[{"Value":1},[]]})",
         [](const tXKinds& k) {
             // The item read from {"Value":1} before the bad element is not kept. The collection
             // keeps its single "old" item.
             ASSERT_EQ(k.m_slots.count(), 1);
             EXPECT_EQ(k.m_slots.at(0)->m_name, "old");
         },
         {"FAIL Slots (Invalid Json parser state. Expected state: 1 )  xreader.readproperty"}},
        {"bitmap: hexadecimal digits of either case; an empty text leaves the image",
         R"({"Icon":"00ff7F"})",
         [](const tXKinds& k) { EXPECT_EQ(k.m_icon.data(), QByteArray("\x00\xff\x7f", 3)); },
         {}},
        {"bitmap: anything but pairs of hexadecimal digits fails",
         R"({"Icon":"","Icon":"ABC","Icon":"GG","Icon":true})",
         AllOld,
         {"FAIL Icon ('ABC' is not an image)  xreader.readproperty",
          "FAIL Icon ('GG' is not an image)  xreader.readproperty",
          "FAIL Icon (Invalid Json parser state. Expected state: 8 )  xreader.readproperty"}},
        {"a container property without its object cannot be read",
         R"({"Missing":["a"],"Tail":4})",
         [](const tXKinds& k) { EXPECT_EQ(k.m_tail, 4); },
         {"FAIL Missing (No list object to read Missing into)  xreader.readproperty"}},
    };
    // Each case gets a fresh object with old values, its own check and an exact comparison of the
    // failure lines.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        tXKinds kinds;
        FillOld(kinds);
        const auto trace = Read(&kinds, c.json);
        c.check(kinds);
        EXPECT_EQ(Failures(trace), c.failures) << Joined(trace);
    }
}

// The write, read and write round trip keeps each plain-list item's class from the "$type" member
// and its values (port 5), and the second write gives back the same text.
TEST_F(XKindsTest, ItemsOfAPlainListAreMadeByTheClassNamedInTheData) {
    tXKinds kinds;
    kinds.m_things.append(std::make_unique<tXPartEx>())->setObjectName("ignored");
    kinds.m_things.append(std::make_unique<tXNested>());
    static_cast<tXNested*>(kinds.m_things.itemAt(1))->m_port = 5;
    const std::string json = Write(&kinds, "$type");

    tXKinds back;
    const auto trace = Read(&back, json, "$type");
    EXPECT_TRUE(Failures(trace).empty()) << Joined(trace);
    ASSERT_EQ(back.m_things.count(), 2);
    EXPECT_STREQ(back.m_things.itemAt(0)->metaObject()->className(), "tXPartEx");
    EXPECT_EQ(static_cast<tXNested*>(back.m_things.itemAt(1))->m_port, 5);
    EXPECT_EQ(Write(&back, "$type"), json);
}

// Read as the root, a double list takes "[1,2.5]" directly, and a dictionary gets key "k" holding
// a tXNested with port 2.
TEST_F(XKindsTest, ContainersReadAtTheTopAreFilledInPlace) {
    XDoubleList weights;
    EXPECT_TRUE(Failures(Read(&weights, "[1,2.5]")).empty());
    EXPECT_EQ(weights.values(), QList<double>({1, 2.5}));
    TObjectDictionary<tXNested> hosts;
    Read(&hosts, R"([{"k":{"port":2}}])");
    ASSERT_NE(hosts.value("k"), nullptr);
    EXPECT_EQ(hosts.value("k")->m_port, 2);
}

}  // namespace
