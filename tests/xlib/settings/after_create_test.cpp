// TAO's AfterCreate: the last step of construction of an object made by class name.
#include <gtest/gtest.h>

#include "platform/reflection/class_registry.h"
#include "tests/xlib/settings/settings_fixtures.h"
#include "xlib/settings/xj.h"

namespace {

TEST(AfterCreateTest, RunsAfterTheConstructorForObjectsMadeByName) {
    kq::refl::ClassRegistry registry;
    registry.add<tCreatedRecord>();
    kq::refl::CreateResult made = registry.create("tCreatedRecord");
    ASSERT_TRUE(made);
    auto* record = static_cast<tCreatedRecord*>(made.object.get());
    EXPECT_EQ(record->afterCreates, 1);
    EXPECT_EQ(record->sizeAtCreate, -1);  // the constructor's default was in place

    // Constructed in code: only createAO (or an explicit AfterConstruction) runs it.
    tCreatedRecord plain;
    EXPECT_EQ(plain.afterCreates, 0);
    EXPECT_EQ(kq::settings::createAO<tCreatedRecord>()->afterCreates, 1);
}

TEST(AfterCreateTest, ListItemsReadFromJsonHaveRunIt) {
    kq::refl::classRegistry().add<tCreatedRecord>();
    tCreatedList list;
    ASSERT_TRUE(xjtoObject(R"({"Records":[{"Size":5},{}]})", &list, true));
    ASSERT_EQ(list.Records()->count(), 2);
    for (tCreatedRecord* r : *list.Records()) {
        EXPECT_EQ(r->afterCreates, 1);
        EXPECT_EQ(r->sizeAtCreate, -1);  // before the reader set the values
    }
    EXPECT_EQ(list.Records()->at(0)->Size, 5);
}

}  // namespace
