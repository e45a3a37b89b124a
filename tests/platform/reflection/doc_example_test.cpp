// The example class of docs/reflected-classes.md, compiled from the page itself, holds what the
// page says about it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/reflection/class_properties.h"
#include "reflected_classes_example.h"

namespace {

using kq::refl::PropertyKind;

// Reduces properties to their names so that order can be checked by comparing whole vectors.
std::vector<std::string> names(const std::vector<const kq::refl::Property*>& props) {
    std::vector<std::string> out;
    for (const kq::refl::Property* p : props) out.push_back(p->name());
    return out;
}

TEST(ReflectedClassesPage, ExampleClassHasThePropertiesThePageDescribes) {
    struct Case {
        const char* name;
        PropertyKind kind;
        bool writable;
        bool published;
    };
    const Case cases[] = {
        {"host", PropertyKind::String, true, true},
        {"PollMS", PropertyKind::Integer, true, true},
        {"EnablePolling", PropertyKind::Boolean, true, true},
        {"LastCheck", PropertyKind::DateTime, false, true},  // no WRITE: read-only
        {"lamps", PropertyKind::List, false, true},
        {"fn", PropertyKind::String, true, false},  // public-only
    };
    // The class is looked up by meta-object alone, with no object needed for kinds and access
    // flags.
    const kq::refl::ClassProperties& props = kq::refl::propertiesOf(tLampCFG::staticMetaObject);
    for (const Case& c : cases) {
        const kq::refl::Property* p = props.find(c.name);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->kind(), c.kind) << c.name;
        EXPECT_EQ(p->isWritable(), c.writable) << c.name;
        EXPECT_EQ(p->isPublished(), c.published) << c.name;
    }
    EXPECT_EQ(names(props.published()),
              (std::vector<std::string>{"host", "PollMS", "EnablePolling", "LastCheck", "lamps"}));
    // published keeps declaration order without fn; publishedSorted ignores letter case, so host
    // falls between EnablePolling and lamps, and lamps precedes LastCheck because 'm' comes before
    // 's'.
    EXPECT_EQ(names(props.publishedSorted()),
              (std::vector<std::string>{"EnablePolling", "host", "lamps", "LastCheck", "PollMS"}));
}

TEST(ReflectedClassesPage, ExampleClassStartsWithItsDefaultsAndAnEmptyListOfLamps) {
    tLampCFG settings;
    const kq::refl::ClassProperties& props = kq::refl::propertiesOf(settings);
    // A new object reports its defaults through read, and the integer PollMS comes back as a
    // 64-bit value.
    EXPECT_EQ(props.find("host")->read(settings), kq::refl::Value(std::string("127.0.0.1")));
    EXPECT_EQ(props.find("PollMS")->read(settings), kq::refl::Value(std::int64_t{500}));
    EXPECT_EQ(props.find("EnablePolling")->read(settings), kq::refl::Value(true));

    // The list property reads as a QObject*; qobject_cast gives null unless it is an XObjectList,
    // which the next assertion catches.
    auto* lamps =
        qobject_cast<XObjectList*>(std::get<QObject*>(props.find("lamps")->read(settings)));
    ASSERT_NE(lamps, nullptr);
    // The property returns the object's own list, the same pointer as its lamps accessor.
    EXPECT_EQ(lamps, settings.lamps());
    EXPECT_TRUE(lamps->isEmpty());
    // The list is typed with tLamp as its item class.
    EXPECT_EQ(&lamps->itemClass(), &tLamp::staticMetaObject);
}

}  // namespace
