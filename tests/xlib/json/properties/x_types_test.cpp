// The type tests and property facts of XPersistence.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/reflection/class_properties.h"
#include "platform/reflection/class_registry.h"
#include "x_io_classes.h"
#include "x_kinds_classes.h"
#include "x_links_classes.h"
#include "xlib/json/properties/x_persistence.h"

// A control is a component too.
class TControl : public TComponent {
    Q_OBJECT
};

// A class of our own that takes a form by deriving from the class named.
class tXHostList : public XStringList {
    Q_OBJECT
};

// Declares nothing but its name, yet the table below expects it to pass the Bitmap test just as
// XBitmap does.
class TBitmap : public QObject {
    Q_OBJECT
};

namespace {

using ClassTest = std::function<bool(const QMetaObject&)>;

TEST(XTypesTest, ClassTestsTable) {
    // Each test carries a name, and the order of this table sets the order in which passed names
    // are collected below.
    const std::vector<std::pair<const char*, ClassTest>> tests = {
        {"GenericList", [](const QMetaObject& c) { return XPersistence::IsGenericList(c); }},
        {"GenericList String",
         [](const QMetaObject& c) { return XPersistence::IsGenericList(c, "string"); }},
        {"GenericList Integer",
         [](const QMetaObject& c) { return XPersistence::IsGenericList(c, "Integer"); }},
        {"GenericList Double",
         [](const QMetaObject& c) { return XPersistence::IsGenericList(c, "DOUBLE"); }},
        {"GenericDictionary", XPersistence::IsGenericDictionary},
        {"Collection", XPersistence::IsCollection},
        {"Component", XPersistence::IsComponent},
        {"Control", XPersistence::IsControl},
        {"List", XPersistence::IsList},
        {"Bitmap", XPersistence::IsBitmap},
        {"Strings", XPersistence::IsStrings},
        {"Font", XPersistence::IsFont},
    };
    // For each class: the tests it passes, by name.
    const std::vector<std::pair<const QMetaObject*, std::vector<std::string>>> cases = {
        {&XObjectList::staticMetaObject, {"GenericList"}},
        {&XStringList::staticMetaObject, {"GenericList", "GenericList String", "Strings"}},
        {&tXHostList::staticMetaObject, {"GenericList", "GenericList String", "Strings"}},
        {&XIntegerList::staticMetaObject, {"GenericList", "GenericList Integer"}},
        {&XDoubleList::staticMetaObject, {"GenericList", "GenericList Double"}},
        {&XObjectDictionary::staticMetaObject, {"GenericDictionary"}},
        {&TCollection::staticMetaObject, {"Collection"}},
        {&TComponent::staticMetaObject, {"Component"}},
        {&tXForm::staticMetaObject, {"Component"}},
        {&TControl::staticMetaObject, {"Component", "Control"}},
        {&TList::staticMetaObject, {"List"}},
        {&XBitmap::staticMetaObject, {"Bitmap"}},
        {&TBitmap::staticMetaObject, {"Bitmap"}},
        {&TStrings::staticMetaObject, {"Strings"}},
        {&TFont::staticMetaObject, {"Font"}},
        {&tXWholeFont::staticMetaObject, {"Font"}},
        {&tXPart::staticMetaObject, {}},
        {&QObject::staticMetaObject, {}},
    };
    // For each class, the names of the tests it passes are gathered in table order and compared
    // with the expected list. tXHostList derives from XStringList and must pass the same three
    // tests.
    for (const auto& [cls, expected] : cases) {
        std::vector<std::string> passed;
        for (const auto& [name, test] : tests) {
            if (test(*cls)) passed.push_back(name);
        }
        EXPECT_EQ(passed, expected) << cls->className();
    }
    // The check succeeds when any listed name is an ancestor: tXPart matches even though x does
    // not.
    EXPECT_TRUE(XPersistence::IsDescendingClass(tXPartEx::staticMetaObject, {"x", "tXPart"}));
    // The lowercase name fails, so the match on class names is case-sensitive.
    EXPECT_FALSE(XPersistence::IsDescendingClass(tXPartEx::staticMetaObject, {"txpart"}));
}

TEST(XTypesTest, TypeNameTestsTable) {
    const std::vector<std::pair<const char*, std::function<bool(std::string_view)>>> tests = {
        {"Color", XPersistence::IsColor},       {"StrokeKind", XPersistence::IsStrokeKind},
        {"FillKind", XPersistence::IsFillKind}, {"Date", XPersistence::IsDate},
        {"DateTime", XPersistence::IsDateTime}, {"Time", XPersistence::IsTime},
    };
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"TAlphaColor", "Color"},
        {"TColor", "Color"},
        {"TGraphicsColor", "Color"},
        {"XGraphicsStrokeKind", "StrokeKind"},
        {"XGraphicsFillKind", "FillKind"},
        {"TDate", "Date"},
        {"TDateTime", "DateTime"},
        {"TTime", "Time"},
        {"tcolor", ""},
        {"int", ""},
    };
    // The names of passed tests are concatenated, so each case expects at most one name; tcolor
    // passes nothing, which shows these tests compare case-sensitively.
    for (const auto& [typeName, expected] : cases) {
        std::string passed;
        for (const auto& [name, test] : tests) {
            if (test(typeName)) passed += name;
        }
        EXPECT_EQ(passed, expected) << typeName;
    }
}

TEST(XTypesTest, PropertyFacts) {
    tXAll all;
    const kq::refl::ClassProperties& props = kq::refl::propertiesOf(all);
    const kq::refl::Property& mode = *props.find("Mode");
    const kq::refl::Property& options = *props.find("Options");
    const kq::refl::Property& aog = *props.find("AOG");
    const kq::refl::Property& net = *props.find("Net");

    std::vector<std::string> names;
    // For an enumeration property, the value names arrive in declaration order.
    XPersistence::GetEnumValues(names, mode);
    EXPECT_EQ(names, (std::vector<std::string>{"mdOff", "mdSlow", "mdFast"}));
    names = {"kept"};
    XPersistence::GetEnumValues(names, options);  // appends the elements of the set
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "opA", "opB", "opC"}));
    names.clear();
    // A property with no enumeration type adds nothing.
    XPersistence::GetEnumValues(names, aog);
    EXPECT_TRUE(names.empty());

    ASSERT_NE(XPersistence::GetPropInfoDataTypeInfo(mode), nullptr);
    // mdOff, mdSlow and mdFast hold 0, 1 and 2, so value 2 names mdFast, while 9 matches no value
    // and gives an empty name.
    EXPECT_EQ(XPersistence::GetEnumName(*XPersistence::GetPropInfoDataTypeInfo(mode), 2), "mdFast");
    EXPECT_EQ(XPersistence::GetEnumName(*XPersistence::GetPropInfoDataTypeInfo(mode), 9), "");
    EXPECT_EQ(XPersistence::GetPropInfoDataTypeInfo(aog), nullptr);
    // For a property that holds a tXNested pointer, the class type is tXNested's meta-object; a
    // QString property has none.
    EXPECT_EQ(XPersistence::GetPropInfoDataTypeInfoClassType(net), &tXNested::staticMetaObject);
    EXPECT_EQ(XPersistence::GetPropInfoDataTypeInfoClassType(aog), nullptr);
    EXPECT_EQ(XPersistence::GetPropInfoType(mode), kq::refl::PropertyKind::Enumeration);
    EXPECT_EQ(XPersistence::GetPropInfoName(mode), "Mode");
    // The type name is the unqualified enum name, which here equals the property name.
    EXPECT_EQ(XPersistence::GetPropInfoTypeName(mode), "Mode");
    // AOG has only a READ accessor, so it is read-only but not write-only; Mode, a MEMBER
    // property, is writable.
    EXPECT_TRUE(XPersistence::IsReadOnly(aog));
    EXPECT_FALSE(XPersistence::IsWriteOnly(aog));
    EXPECT_FALSE(XPersistence::IsReadOnly(mode));
}

TEST(XTypesTest, AssignablePropertiesTable) {
    tXForm form;
    TComponent button;
    const kq::refl::ClassProperties& props = kq::refl::propertiesOf(form);
    const kq::refl::Property& focus = *props.find("Focus");
    const kq::refl::Property& net = *props.find("Net");
    const kq::refl::Property& tail = *props.find("Tail");
    struct Case {
        const char* what;
        const kq::refl::Property& p;
        TComponent* focus;
        bool excludeComponents;
        bool assignable;
    };
    // Focus with no object is assignable; holding a component, it is assignable only while
    // components are excluded. Net holds an object that is no component and Tail is not of class
    // kind, so neither is assignable.
    const std::vector<Case> cases = {
        {"no object", focus, nullptr, false, true},
        {"a component while components are excluded", focus, &button, true, true},
        {"a component otherwise", focus, &button, false, false},
        {"an object that is no component", net, nullptr, true, false},
        {"not of class kind", tail, nullptr, true, false},
    };
    for (const Case& c : cases) {
        // The verdict depends on the property's current value, so focus is set before each check.
        form.focus = c.focus;
        EXPECT_EQ(XPersistence::IsAssignableProperty(form, c.p, c.excludeComponents), c.assignable)
            << c.what;
    }
}

TEST(XTypesTest, CreateObjectOfATypeThatIsNoClass) {
    kq::refl::classRegistry().add<tXPart>();
    try {
        // TDateTime is a type name but not a class, so CreateObject throws the reader exception
        // instead of making an object; ADD_FAILURE reports a normal return.
        XPersistence::CreateObject("TDateTime", &tXPart::staticMetaObject);
        ADD_FAILURE() << "made";
    } catch (const ETMSFNCReaderException& e) {
        EXPECT_STREQ(e.what(), R"(Type "TDateTime" is not an class type)");
    }
}

}  // namespace

#include "x_types_test.moc"
