// The icon store in its neighbours: the information registry's class icons, the settings file,
// and the control kit showing a store's icon.
#include "xlib/ui/icons/icon_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "icon_fixture.h"
#include "xlib/services/identity/txinfo.h"
#include "xlib/ui/controls/button.h"
#include "xlib/ui/controls/image.h"
#include "xlib/ui/icons/txicons.h"

namespace {

class IconHooks : public IconTest {
protected:
    void TearDown() override {
        kq::ui::stopIconStore();
        IconTest::TearDown();
    }

    static std::string iconOf(const std::string& xClass) {
        txInfo info;
        info.setXClass(xClass);
        return info.icon();
    }
};

TEST_F(IconHooks, TheRegistryAsksTheXlibStoreForClassIcons) {
    EXPECT_EQ(iconOf("txFS"), "x-svg");  // no hooks, no store
    kq::ui::installIconStoreHooks();
    EXPECT_EQ(iconOf("txFS"), "txFS-svg");
    ASSERT_NE(xlIcons(), nullptr);
    EXPECT_EQ(xlIcons()->RootPath(), "xlib");
    EXPECT_TRUE(xlIcons()->GotIcon("txfs-svg"));
    EXPECT_EQ(iconOf(""), "x-svg");  // "-svg" names no icon

    // Another thread gets the names the store answered before, without waiting for this one.
    std::string known, unknown;
    std::thread worker([&] {
        known = iconOf("txFS");
        unknown = iconOf("tOther");
    });
    worker.join();
    EXPECT_EQ(known, "txFS-svg");
    EXPECT_EQ(unknown, "x-svg");
    EXPECT_FALSE(xlIcons()->GotIcon("tother-svg"));

    kq::ui::removeIconStoreHooks();
    EXPECT_EQ(iconOf("txFS"), "x-svg");
}

TEST_F(IconHooks, TheSettingsFileNamesTheServer) {
    kq::ui::startIconStore();
    EXPECT_EQ(kq::services::iconServerHost(), "");  // no file: no server
    exe_.write("CFG/(txIconsCFG).json",
               R"({"Host":" icons.test ","ServiceURI":"","CAFile":"/etc/kq/ca.pem"})");
    kq::ui::startIconStore();
    const kq::services::IconServerSettings settings = kq::services::iconServerSettings();
    EXPECT_EQ(settings.host, "icons.test");
    EXPECT_EQ(settings.caFile, "/etc/kq/ca.pem");
    EXPECT_EQ(kq::services::iconServiceUri(), "https://icons.test:90/api");
}

TEST_F(IconHooks, TheControlKitShowsAStoreIcon) {
    txIcons icons;
    icons.SetRootPath("txfstv");
    const txIcon* expand = icons.GetIcon("expandwhite-svg");
    ASSERT_NE(expand, nullptr);
    tximage image;
    image.setIcon(expand);
    EXPECT_EQ(image.IconRecord(), expand);
    EXPECT_EQ(image.Icon(), expand->SVG);
    EXPECT_TRUE(image.IsValid());
    txButton button;
    button.SetIcon(expand);
    ASSERT_NE(button.Image, nullptr);
    EXPECT_EQ(button.Icon(), expand->SVG);
    button.SetIcon(static_cast<const txIcon*>(nullptr));  // nothing happens
    EXPECT_EQ(button.Icon(), expand->SVG);
}

}  // namespace
