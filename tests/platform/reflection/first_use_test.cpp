#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "platform/reflection/class_properties.h"
#include "platform/reflection/class_registry.h"
#include "reflect_test_classes.h"

namespace {

// Loggers, pollers and the update thread reach the property lists and the registry from their
// own threads; the first use must build one list, and creating must not race registering.
TEST(ReflectionThreads, FirstUseFromManyThreadsBuildsOneList) {
    kq::refl::ClassRegistry registry;
    registry.add<tReflItem>();
    std::array<const kq::refl::ClassProperties*, 8> seen{};
    std::array<bool, 8> created{};
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            seen[i] = &kq::refl::propertiesOf(tReflItemEx::staticMetaObject);
            created[i] = static_cast<bool>(registry.create("tReflItem"));
            if (i == 0) registry.add<tReflItemEx>();
        });
    }
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_TRUE(created[i]);
    }
    EXPECT_EQ(seen[0]->all().size(), 2u);
}

}  // namespace
