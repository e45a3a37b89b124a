/*
 * Checks the property list that propertiesOf builds for tReflAll and its bases. all lists
 * properties in declaration order, base first, and published drops those not published, while
 * publishedSorted and compareNames give the settings-file order. find and findPublished match
 * names ignoring ASCII case. Each property reports a kind, a C++ type name, write access and
 * attributes taken from class info; enumerations and sets also give the names of their values,
 * which write checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/reflection/class_properties.h"
#include "reflect_test_classes.h"

namespace {

using kq::refl::PropertyKind;

// Reduces properties to names so whole ordered lists can be compared.
std::vector<std::string> names(const std::vector<const kq::refl::Property*>& props) {
    std::vector<std::string> out;
    for (const kq::refl::Property* p : props) out.push_back(p->name());
    return out;
}

TEST(ReflectionProperties, DeclarationOrderBaseFirstWithoutQtOwnOrDuplicates) {
    const kq::refl::ClassProperties& props = kq::refl::propertiesOf(tReflAll::staticMetaObject);
    std::vector<std::string> all;
    // all also yields unpublished properties such as fn.
    for (const kq::refl::Property& p : props.all()) all.push_back(p.name());
    // PollMS is redeclared by tReflAll: one entry, in the base's place; objectName never shows.
    const std::vector<std::string> expected = {
        "name",    "PollMS",    "AOG",   "fn",    "port",   "Big",           "Short",
        "Ratio",   "LastCheck", "Tint",  "host",  "Letter", "EnablePolling", "Mode",
        "Options", "Lines",     "Child", "Items", "Extra",  "Size"};
    EXPECT_EQ(all, expected);

    std::vector<std::string> published = expected;
    // fn is the only property not published, so published is the full list without it.
    std::erase(published, "fn");
    EXPECT_EQ(names(props.published()), published);
}

TEST(ReflectionProperties, SettingsFileOrderComparesAsciiLettersWithoutCase) {
    const kq::refl::ClassProperties& props = kq::refl::propertiesOf(tReflAll::staticMetaObject);
    // Letters compare without case, so host sorts after Extra and name after Mode, and port
    // follows PollMS because 'l' comes before 'r'.
    const std::vector<std::string> expected = {
        "AOG",       "Big",    "Child", "EnablePolling", "Extra", "host",    "Items",
        "LastCheck", "Letter", "Lines", "Mode",          "name",  "Options", "PollMS",
        "port",      "Ratio",  "Short", "Size",          "Tint"};
    EXPECT_EQ(names(props.publishedSorted()), expected);
}

TEST(ReflectionProperties, CompareNamesFollowsTheSettingsRule) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // The signs show letters folded to upper case before ASCII codes are compared: 'Z' (0x5A)
    // precedes '_' (0x5F), digits (0x30-0x39) precede letters, and a name precedes any longer name
    // it begins.
    const Case cases[] = {
        {"AOG", "EnablePolling", -1},
        {"host", "HOST", 0},
        {"PollMS", "port", -1},
        {"A1", "AB", -1},  // digits before letters
        {"Z", "_", -1},    // "_" after "Z"
        {"a_b", "aZb", 1},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"", "a", -1},
    };
    for (const Case& c : cases) {
        const int r = kq::refl::compareNames(c.a, c.b);
        // Only the sign of compareNames is specified, so it is reduced to -1, 0 or 1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(ReflectionProperties, KindTypeNameAndAccess) {
    struct Case {
        const char* name;
        PropertyKind kind;
        const char* typeName;
        bool writable;
        bool published;
    };
    // typeName is the type as declared. int and short both map to Integer while qlonglong maps to
    // Int64, QPoint has no kind of its own and is Other, and AOG and Items lack write access.
    const Case cases[] = {
        {"name", PropertyKind::String, "QString", true, true},
        {"AOG", PropertyKind::String, "QString", false, true},
        {"fn", PropertyKind::String, "QString", true, false},
        {"PollMS", PropertyKind::Integer, "int", true, true},
        {"port", PropertyKind::Integer, "int", true, true},
        {"Short", PropertyKind::Integer, "short", true, true},
        {"Big", PropertyKind::Int64, "qlonglong", true, true},
        {"Ratio", PropertyKind::Float, "double", true, true},
        {"LastCheck", PropertyKind::DateTime, "TDateTime", true, true},
        {"Tint", PropertyKind::Color, "TAlphaColor", true, true},
        {"host", PropertyKind::String, "std::string", true, true},
        {"Letter", PropertyKind::Char, "QChar", true, true},
        {"EnablePolling", PropertyKind::Boolean, "bool", true, true},
        {"Mode", PropertyKind::Enumeration, "Mode", true, true},
        {"Options", PropertyKind::Set, "Options", true, true},
        {"Lines", PropertyKind::StringList, "QStringList", true, true},
        {"Child", PropertyKind::Class, "tReflItem*", true, true},
        {"Items", PropertyKind::List, "TObjectList<tReflItem>*", false, true},
        {"Extra", PropertyKind::Variant, "QVariant", true, true},
        {"Size", PropertyKind::Other, "QPoint", true, true},
    };
    const kq::refl::ClassProperties& props = kq::refl::propertiesOf(tReflAll::staticMetaObject);
    for (const Case& c : cases) {
        const kq::refl::Property* p = props.find(c.name);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->kind(), c.kind) << c.name;
        EXPECT_EQ(p->typeName(), c.typeName) << c.name;
        EXPECT_EQ(p->isWritable(), c.writable) << c.name;
        EXPECT_EQ(p->isPublished(), c.published) << c.name;
    }
    EXPECT_EQ(props.find("Child")->classType(), &tReflItem::staticMetaObject);
    // PollMS is reported as declared by tReflAll, which redeclares it.
    EXPECT_EQ(props.find("PollMS")->declaringClass(), &tReflAll::staticMetaObject);
}

TEST(ReflectionProperties, LookupIgnoresAsciiCase) {
    struct Case {
        const char* asked;
        const char* found;  // null: none
        bool published;     // findPublished finds it too
    };
    // Lookup needs the whole name: Poll does not match PollMS, the empty name matches nothing, and
    // objectName is never listed.
    const Case cases[] = {
        {"POLLMS", "PollMS", true}, {"pollms", "PollMS", true}, {"Host", "host", true},
        {"aog", "AOG", true},       {"FN", "fn", false},        {"objectName", nullptr, false},
        {"Poll", nullptr, false},   {"", nullptr, false},
    };
    const kq::refl::ClassProperties& props = kq::refl::propertiesOf(tReflAll::staticMetaObject);
    for (const Case& c : cases) {
        const kq::refl::Property* p = props.find(c.asked);
        if (!c.found) {
            EXPECT_EQ(p, nullptr) << c.asked;
            continue;
        }
        ASSERT_NE(p, nullptr) << c.asked;
        EXPECT_EQ(p->name(), c.found);
        EXPECT_EQ(props.findPublished(c.asked) != nullptr, c.published) << c.asked;
    }
}

TEST(ReflectionProperties, AttributesFromClassInfoDerivedWins) {
    // Attributes come from class info. An attribute set only on the base carries over to the
    // redeclared PollMS, and where both classes set help for name, the derived text is read.
    const kq::refl::ClassProperties& all = kq::refl::propertiesOf(tReflAll::staticMetaObject);
    const kq::refl::ClassProperties& base = kq::refl::propertiesOf(tReflBase::staticMetaObject);
    EXPECT_TRUE(all.find("PollMS")->hasAttribute("TW"));  // declared on the base's PollMS
    // TW is present with empty text, so only hasAttribute tells it apart from an absent attribute.
    EXPECT_EQ(all.find("PollMS")->attribute("TW"), std::string());
    EXPECT_FALSE(all.find("port")->hasAttribute("TW"));
    EXPECT_EQ(all.find("port")->attribute("help"), "device port");
    EXPECT_EQ(all.find("name")->attribute("help"), "derived help");
    EXPECT_EQ(base.find("name")->attribute("help"), "base help");
}

TEST(ReflectionProperties, EnumerationAndSetNames) {
    const kq::refl::ClassProperties& props = kq::refl::propertiesOf(tReflAll::staticMetaObject);
    const kq::refl::EnumInfo* mode = props.find("Mode")->enumInfo();
    ASSERT_NE(mode, nullptr);
    EXPECT_FALSE(mode->isSet());
    // nameOf and valueOf map between enumerator names and numbers; 3 has no enumerator, so nameOf
    // gives no value.
    EXPECT_EQ(mode->nameOf(1), "mdSlow");
    EXPECT_EQ(mode->valueOf("mdFast"), 2);
    EXPECT_FALSE(mode->nameOf(3).has_value());

    const kq::refl::EnumInfo* options = props.find("Options")->enumInfo();
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->isSet());
    // 5 is binary 101, bits 0 and 2, which name opA and opC.
    EXPECT_EQ(options->namesIn(5), (std::vector<std::string_view>{"opA", "opC"}));
    // A property not of an enum or set type has no EnumInfo.
    EXPECT_EQ(props.find("port")->enumInfo(), nullptr);

    tReflItem item;
    const kq::refl::Property* demo = kq::refl::propertiesOf(item).find("Demo");
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(demo->kind(), PropertyKind::Enumeration);
    EXPECT_EQ(demo->typeName(), "txDemo");
    // A write to an enum property is stored only when the number names an enumerator: 2 sets
    // dmTwo, while 3 is refused as OutOfRange.
    EXPECT_EQ(demo->write(item, std::int64_t{2}), kq::refl::SetStatus::Ok);
    EXPECT_EQ(item.m_demo, kq::refltest::dmTwo);
    EXPECT_EQ(demo->write(item, std::int64_t{3}), kq::refl::SetStatus::OutOfRange);
}

}  // namespace
