// The classes the start-up registers by name in the program's class registry, read by name.
#include "app/program_classes.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/reflection/class_registry.h"
#include "xlib/services/files/kqzfile.h"
#include "xlib/services/files/kqzfilelist.h"
#include "xlib/services/files/kqzfilepath.h"
#include "xlib/settings/tao.h"
#include "xlib/settings/xj.h"

namespace {

TEST(ProgramClasses, EveryReadableClassIsMadeByName) {
    kq::app::registerProgramClasses();
    kq::app::registerProgramClasses();  // again: harmless
    for (const char* name : {"kqzFile", "kqzFileList", "KQzFilePath", "txAppUpdateCFG",
                             "txSavedVerInfo", "tKQZCFG", "tKQZUnit", "tLogNetCard"}) {
        SCOPED_TRACE(name);
        // Each name must give an object whose meta class name matches it exactly, case included,
        // so "KQzFilePath" is checked as written, unlike "kqzFile".
        const kq::refl::CreateResult made = kq::refl::classRegistry().create(name);
        ASSERT_TRUE(made) << made.message;
        EXPECT_STREQ(made.object->metaObject()->className(), name);
    }
}

// A listing read into a list made by its class name; its records are made by theirs.
TEST(ProgramClasses, AFileListingIsReadByClassName) {
    kq::app::registerProgramClasses();
    // The object is asked for as a TAO; the cast below then checks that it really is a
    // kqzFileList.
    kq::refl::CreateResult made = kq::refl::classRegistry().create<TAO>("kqzFileList");
    ASSERT_TRUE(made) << made.message;
    auto* list = qobject_cast<kqzFileList*>(made.object.get());
    ASSERT_NE(list, nullptr);
    std::string error;
    // The raw strings keep JSON escapes, so each doubled backslash reads as one: the first
    // record's FullFN becomes d:\libx\a.svg. The "files" array is read into list records in their
    // order.
    ASSERT_TRUE(xjtoObject(R"({"root":"d:\\libx","files":[)"
                           R"({"FullFN":"d:\\libx\\a.svg","Size":12,"isRoot":false},)"
                           R"({"FullFN":"d:\\libx","IsDir":true,"isRoot":true}]})",
                           list, true, &error))
        << error;
    EXPECT_EQ(list->root, "d:\\libx");
    ASSERT_EQ(list->files()->count(), 2);
    EXPECT_EQ(list->files()->at(0)->FullFN, "d:\\libx\\a.svg");
    EXPECT_EQ(list->files()->at(0)->Size, 12);
    EXPECT_TRUE(list->files()->at(1)->IsDir);
    // The lookup is filled by this call; the upper-case query below still finds the first record,
    // so lookup ignores letter case.
    list->UpdateLookup();
    EXPECT_EQ(list->lookup("D:\\LIBX\\A.SVG"), list->files()->at(0));

    kq::refl::CreateResult path = kq::refl::classRegistry().create<TAO>("KQzFilePath");
    ASSERT_TRUE(path) << path.message;
    ASSERT_TRUE(xjtoObject(R"({"FullFN":"d:\\up\\x.bin","URL":"/files/x.bin"})", path.object.get(),
                           true, &error))
        << error;
    EXPECT_EQ(qobject_cast<KQzFilePath*>(path.object.get())->URL, "/files/x.bin");
}

}  // namespace
