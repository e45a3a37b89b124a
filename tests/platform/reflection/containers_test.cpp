// The container classes the property road fills in place: dictionary, plain list, collection.
#include <gtest/gtest.h>

#include "platform/reflection/class_properties.h"
#include "platform/reflection/collection.h"
#include "platform/reflection/object_dictionary.h"
#include "platform/reflection/plain_list.h"
#include "platform/reflection/value_lists.h"
#include "platform/reflection/xbitmap.h"
#include "reflect_test_classes.h"

namespace {

// Holds one of each, as an owner publishes them.
class tReflContainers : public QObject {
    Q_OBJECT
    Q_PROPERTY(TObjectDictionary<tReflItem>* Dict READ Dict)
    Q_PROPERTY(TList* Plain READ Plain)
    Q_PROPERTY(TCollectionOf<tReflItem>* Coll READ Coll)
    Q_PROPERTY(XStringList* Names READ Names)
    Q_PROPERTY(XBitmap* Icon READ Icon)

public:
    // Each getter returns the address of a member below, so every property read gives a non-null
    // pointer to the owner's own container.
    TObjectDictionary<tReflItem>* Dict() { return &dict; }
    TList* Plain() { return &plain; }
    TCollectionOf<tReflItem>* Coll() { return &coll; }
    XStringList* Names() { return &names; }
    XBitmap* Icon() { return &icon; }

    // Held by value, so the containers live exactly as long as the owner.
    TObjectDictionary<tReflItem> dict;
    TList plain;
    TCollectionOf<tReflItem> coll;
    XStringList names;
    XBitmap icon;
};

TEST(ContainersTest, ArePublishedAsClassPropertiesOfTheirOwnClass) {
    tReflContainers owner;
    const auto& props = kq::refl::propertiesOf(owner);
    // For the two templates the expected class is a named class, XObjectDictionary for the
    // dictionary and TCollection for the collection, not the template instance.
    const std::vector<std::pair<const char*, const QMetaObject*>> cases = {
        {"Dict", &XObjectDictionary::staticMetaObject}, {"Plain", &TList::staticMetaObject},
        {"Coll", &TCollection::staticMetaObject},       {"Names", &XStringList::staticMetaObject},
        {"Icon", &XBitmap::staticMetaObject},
    };
    for (const auto& [name, cls] : cases) {
        const kq::refl::Property* p = props.find(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->kind(), kq::refl::PropertyKind::Class) << name;
        EXPECT_EQ(p->classType(), cls) << name;
        // A class property reads as a QObject*; std::get throws std::bad_variant_access if the
        // Value holds anything else.
        EXPECT_EQ(std::get<QObject*>(p->read(owner)) != nullptr, true) << name;
    }
    // XStringList's meta-object must list TStrings as a base.
    EXPECT_TRUE(XStringList::staticMetaObject.inherits(&TStrings::staticMetaObject));
}

TEST(ContainersTest, DictionaryKeepsTheOrderOfItsKeys) {
    TObjectDictionary<tReflItem> dict;
    // add makes the value for a new key, appends the key and returns the value, so its fields are
    // set through the returned pointer.
    dict.add("b")->m_value = 1;
    dict.add("a")->m_value = 2;
    // A null value is allowed and still counts as an entry.
    dict.insert("c", nullptr);
    EXPECT_EQ(dict.count(), 3);
    EXPECT_EQ(dict.keyAt(0), "b");
    EXPECT_EQ(dict.valueAt(2), nullptr);
    // A new value for a key keeps its place.
    dict.add("b")->m_value = 3;
    EXPECT_EQ(dict.keyAt(0), "b");
    EXPECT_EQ(dict.value("b")->m_value, 3);
    // Keys compare exactly; an empty key and a value of another class are refused.
    EXPECT_EQ(dict.value("B"), nullptr);
    EXPECT_FALSE(dict.insert("", std::make_unique<tReflItem>()));
    EXPECT_FALSE(dict.insert("x", std::make_unique<tReflBase>()));
    // remove reports whether the key existed, and the keys after it move up one place.
    EXPECT_TRUE(dict.remove("b"));
    EXPECT_FALSE(dict.remove("b"));
    EXPECT_EQ(dict.keyAt(0), "a");
    EXPECT_EQ(dict.value("a")->m_value, 2);
    EXPECT_TRUE(dict.contains("c"));
    dict.clear();
    EXPECT_TRUE(dict.isEmpty());
    EXPECT_FALSE(dict.contains("a"));
}

TEST(ContainersTest, CollectionMakesItsOwnItems) {
    TCollectionOf<tReflItemEx> coll;
    EXPECT_EQ(&coll.itemClass(), &tReflItemEx::staticMetaObject);
    // add builds an item of the item class itself and returns it.
    coll.add()->m_value = 1;
    coll.add();
    ASSERT_EQ(coll.count(), 2);
    EXPECT_EQ(coll.at(0)->m_value, 1);
    EXPECT_EQ(coll.at(1)->m_value, 7);  // the item class's default
    // Removing index 0 moves the later item to index 0.
    coll.removeAt(0);
    EXPECT_EQ(coll.at(0)->m_value, 7);
    // A factory that makes nothing, or an object of another class, adds nothing.
    TCollection odd(tReflItem::staticMetaObject, [] { return std::make_unique<tReflBase>(); });
    // The factory's tReflBase object is not of the item class tReflItem, so add returns null and
    // keeps nothing.
    EXPECT_EQ(odd.add(), nullptr);
    EXPECT_EQ(odd.count(), 0);
}

TEST(ContainersTest, PlainListTakesObjectsOfAnyClass) {
    TList list;
    // append takes ownership through unique_ptr and accepts null as well as objects of any class.
    list.append(std::make_unique<tReflItem>());
    list.append(nullptr);
    list.append(std::make_unique<tReflBase>());
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.itemAt(1), nullptr);
    list.removeAt(1);
    // With the null at index 1 removed, the tReflBase object moves to index 1.
    EXPECT_STREQ(list.itemAt(1)->metaObject()->className(), "tReflBase");
    list.clear();
    EXPECT_TRUE(list.isEmpty());
}

}  // namespace

#include "containers_test.moc"
