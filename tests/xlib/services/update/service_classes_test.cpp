/*
 * Checks that registerServiceClasses lets a ClassRegistry make each of three record classes by
 * name as a TAO, and that each made object's meta-object reports that same class name.
 */
#include <gtest/gtest.h>

#include "platform/reflection/class_registry.h"
#include "xlib/services/update/register_service_classes.h"
#include "xlib/settings/tao.h"

namespace {

TEST(FileRecord, RecordClassesAreMadeByName) {
    kq::refl::ClassRegistry registry;
    kq::services::registerServiceClasses(registry);
    for (const char* name : {"kqzFile", "kqzFileList", "KQzFilePath"}) {
        SCOPED_TRACE(name);
        const kq::refl::CreateResult made = registry.create<TAO>(name);
        ASSERT_TRUE(made) << made.message;
        EXPECT_STREQ(made.object->metaObject()->className(), name);
    }
}

}  // namespace
