/*
 * Checks the class registry that makes objects by class name. SetUp fills a fresh registry for
 * each test, then create() is checked for names in any letter case, with and without a required
 * base class, and for the error kind and reader's message of each way a creation fails. Adding the
 * same class twice must pass, while another class under a name that differs only by case must
 * throw. The last tests refill an object list, reached through its published property, with items
 * made by the list's item class, and check that the process-wide registry accessor gives one
 * object.
 */
#include <gtest/gtest.h>

#include "platform/reflection/class_properties.h"
#include "platform/reflection/class_registry.h"
#include "reflect_test_classes.h"

namespace {

class ClassRegistryTest : public ::testing::Test {
protected:
    // tReflNoCtor is registered so that it fails as NotSupported rather than NotFound; TReflItem
    // is left out so the duplicate-name test can try to add it.
    void SetUp() override {
        registry.add<tReflItem>();
        registry.add<tReflItemEx>();
        registry.add<tReflBase>();
        registry.add<tReflAll>();
        registry.add<tReflNoCtor>();
    }
    kq::refl::ClassRegistry registry;
};

TEST_F(ClassRegistryTest, CreatesByNameOrGivesTheReadersErrorText) {
    struct Case {
        const char* name;
        const QMetaObject* base;
        kq::refl::CreateError error;
        const char* message;  // or the created class when there is no error
    };
    // TREFLITEMEX shows that lookup ignores case. TDateTime and int are known types but not
    // classes, so they give NotAClass. The last two rows show the base check goes one way only: a
    // subclass passes for its base, but a base fails for its subclass.
    const Case cases[] = {
        {"tReflItem", nullptr, kq::refl::CreateError::None, "tReflItem"},
        {"TREFLITEMEX", &tReflItem::staticMetaObject, kq::refl::CreateError::None, "tReflItemEx"},
        {"tReflAll", &tReflBase::staticMetaObject, kq::refl::CreateError::None, "tReflAll"},
        {"tNope", nullptr, kq::refl::CreateError::NotFound, "Type \"tNope\" not found"},
        {"", nullptr, kq::refl::CreateError::NotFound, "Type \"\" not found"},
        {"TDateTime", nullptr, kq::refl::CreateError::NotAClass,
         "Type \"TDateTime\" is not an class type"},
        {"int", nullptr, kq::refl::CreateError::NotAClass, "Type \"int\" is not an class type"},
        {"tReflNoCtor", nullptr, kq::refl::CreateError::NotSupported,
         "Type \"tReflNoCtor\" not supported"},
        {"tReflBase", &tReflItem::staticMetaObject, kq::refl::CreateError::WrongBase,
         "Type \"tReflBase\" does not inherit from tReflItem"},
        {"tReflItem", &tReflItemEx::staticMetaObject, kq::refl::CreateError::WrongBase,
         "Type \"tReflItem\" does not inherit from tReflItemEx"},
    };
    for (const Case& c : cases) {
        // With a null base no inheritance is demanded, as the first and fourth rows show.
        kq::refl::CreateResult r = registry.create(c.name, c.base);
        EXPECT_EQ(r.error, c.error) << c.name;
        if (c.error == kq::refl::CreateError::None) {
            // On success the message column holds the created class's name, and the result's own
            // message must stay empty.
            ASSERT_TRUE(r) << c.name;
            EXPECT_STREQ(r.object->metaObject()->className(), c.message);
            EXPECT_TRUE(r.message.empty());
        } else {
            EXPECT_FALSE(r);
            EXPECT_EQ(r.message, c.message);
        }
    }
}

TEST_F(ClassRegistryTest, CreatedObjectsCarryTheirConstructorDefaults) {
    // m_value is 7 only if the member initialisers ran, so this shows creation goes through the
    // default constructor.
    kq::refl::CreateResult r = registry.create<tReflItem>("tReflItem");
    ASSERT_TRUE(r);
    EXPECT_EQ(static_cast<tReflItem*>(r.object.get())->m_value, 7);
}

TEST_F(ClassRegistryTest, SameClassTwiceIsHarmlessAnotherClassUnderATakenNameIsAnError) {
    EXPECT_NO_THROW(registry.add<tReflItem>());
    EXPECT_THROW(registry.add<TReflItem>(), kq::refl::RegistryError);  // differs only by case
    // After the refused add, a lower-case lookup still finds the first class, so a failed add
    // leaves the earlier entry in place.
    EXPECT_EQ(registry.find("treflitem"), &tReflItem::staticMetaObject);
}

TEST(ReflectionObjectList, RefilledByItemClassName) {
    kq::refl::ClassRegistry registry;
    registry.add<tReflItem>();
    registry.add<tReflItemEx>();
    tReflAll owner;
    owner.m_items.add()->m_value = 1;
    owner.m_items.add()->m_value = 2;

    // What the JSON reader does: reach the list through the property, empty it, and make the new
    // items by the list's item class.
    const kq::refl::Property* p = kq::refl::propertiesOf(owner).findPublished("items");
    ASSERT_NE(p, nullptr);
    // The lookup uses "items" for the property Items, so findPublished ignores case; read gives
    // the list as the QObject* alternative, cast to the untyped list base.
    auto* list = qobject_cast<XObjectList*>(std::get<QObject*>(p->read(owner)));
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->itemClass().className(), "tReflItem");
    list->clear();
    EXPECT_TRUE(list->isEmpty());
    for (const char* cls : {"tReflItem", "tReflItemEx"}) {
        // Passing the list's item class as the base makes create refuse any class that does not
        // derive from tReflItem.
        kq::refl::CreateResult r = registry.create(cls, &list->itemClass());
        ASSERT_TRUE(r) << r.message;
        EXPECT_TRUE(list->append(std::move(r.object)));
    }
    EXPECT_TRUE(list->append(nullptr));  // an item that could not be made stays an empty slot
    EXPECT_FALSE(list->append(std::make_unique<tReflBase>()));  // not an item: refused, freed

    // Three entries: the two created items and the null slot; the refused tReflBase was not added.
    ASSERT_EQ(owner.m_items.count(), 3);
    // The first item came fresh from the registry, so it holds the default 7, not the 1 or 2 that
    // clear() removed.
    EXPECT_EQ(owner.m_items.at(0)->m_value, 7);
    EXPECT_STREQ(owner.m_items.at(1)->metaObject()->className(), "tReflItemEx");
    EXPECT_EQ(owner.m_items.at(2), nullptr);
    int seen = 0;
    // Iteration also yields the null slot, so each item must be checked before use.
    for (tReflItem* item : owner.m_items) seen += item ? 1 : 0;
    EXPECT_EQ(seen, 2);
    // removeAt shifts the later items down, so the tReflItemEx moves to index 0.
    owner.m_items.removeAt(0);
    EXPECT_STREQ(owner.m_items.at(0)->metaObject()->className(), "tReflItemEx");
}

TEST(ReflectionObjectList, ProcessRegistryIsOneObject) {
    EXPECT_EQ(&kq::refl::classRegistry(), &kq::refl::classRegistry());
}

}  // namespace
