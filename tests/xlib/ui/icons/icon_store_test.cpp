// The icon store against the fake file service over TLS: listing a set, downloading its icons
// into the cache once, the cache serving the next run, and a server that is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "fakes/fake_file_service.h"
#include "icon_fixture.h"
#include "support/log_capture.h"
#include "xlib/ui/icons/inspector_icons.h"
#include "xlib/ui/icons/txicons.h"

namespace {

int readyCount = 0;
void countReady(QObject*) {
    ++readyCount;
}

class IconStore : public ServedIconTest {
protected:
    void SetUp() override {
        IconTest::SetUp();
        server_.write("icons/txfstv/expandWhite.svg", svgOf("#ffffff"));
        server_.write("icons/txfstv/collapsewhite.svg", svgOf("#eeeeee"));
        server_.write("icons/txfstv/sub/folder.svg", svgOf("#e8b84a"));
        server_.write("icons/txfstv/pic.png", pngOf(3, 2));
        server_.write("icons/txfstv/notes.txt", "not an icon");
        server_.write("icons/txfstv/anim.json", R"({"v":"5.7","layers":[]})");
        server_.write("icons/other/x.svg", svgOf("#000000"));
        serve();
        readyCount = 0;
    }

    // A store as an inspector makes one, loading the set "txfstv".
    std::unique_ptr<txIcons> open(bool loadAll) {
        auto icons = std::make_unique<txIcons>();
        icons->onReady = countReady;
        icons->Load(icons->URI(), "txfstv", loadAll);
        return icons;
    }

    std::size_t listings() {
        const auto entries = fake_.log().entries();
        return static_cast<std::size_t>(
            std::count(entries.begin(), entries.end(), "POST /api/FS/GetItems"));
    }
};

TEST_F(IconStore, OpeningASetDownloadsEachIconOnceAndTheNextRunNothing) {
    {
        auto icons = open(true);
        // Two connections, as every inspector's Load makes, each reported ready: the set is
        // listed once and loaded once.
        EXPECT_EQ(readyCount, 2);
        EXPECT_EQ(listings(), 1u);
        EXPECT_EQ(iconGets(fake_),
                  (std::vector<std::string>{
                      "GET /icons/txfstv/collapsewhite.svg", "GET /icons/txfstv/expandwhite.svg",
                      "GET /icons/txfstv/pic.png", "GET /icons/txfstv/sub/folder.svg"}));
        EXPECT_EQ(cachedFiles(),
                  (std::set<std::string>{cached("collapsewhite.svg"), cached("expandwhite.svg"),
                                         cached("pic.png"), cached("sub/folder.svg")}));
        txIcon* expand = icons->GetIcon("expandwhite-svg");
        ASSERT_NE(expand, nullptr);
        EXPECT_TRUE(expand->DidDownload);
        EXPECT_TRUE(expand->isSVG());
        EXPECT_FALSE(expand->BuiltIn);
        EXPECT_EQ(expand->SVG.toStdString(), svgOf("#ffffff"));
        EXPECT_EQ(expand->fn, (exe_.path() / "xicons" / cached("expandwhite.svg")).string());
        EXPECT_TRUE(icons->bc.hasPicture(QString::fromStdString(icons->GetIcon("pic-png")->bn)));
        // The inspector's own icons: those the set has come from it, the others are built in.
        const kq::ui::InspectorIconNames names = kq::ui::inspectorIconsReady(*icons);
        EXPECT_FALSE(icons->GetIcon(names.collapse)->BuiltIn);
        EXPECT_TRUE(icons->GetIcon(names.rootClosed)->BuiltIn);
        EXPECT_FALSE(
            kq::ui::expanderGlyph(icons.get(), kq::ui::ExpanderGlyph::Expand, QSize(16, 16))
                .isNull());
    }
    // The next run: the process's shared listing is gone with it.
    kq::ui::forgetSharedIconListings();
    fake_.log().clear();
    auto again = open(true);
    EXPECT_EQ(listings(), 1u);
    EXPECT_TRUE(iconGets(fake_).empty());
    txIcon* expand = again->GetIcon("expandwhite-svg");
    ASSERT_NE(expand, nullptr);
    EXPECT_TRUE(expand->DidDownload);  // the cache was current
    EXPECT_EQ(expand->SVG.toStdString(), svgOf("#ffffff"));
    EXPECT_EQ(cachedFiles().size(), 4u);
}

TEST_F(IconStore, ANewerFileOnTheServerIsFetchedAgain) {
    open(true);
    kq::fakes::setWriteTimeMs(server_.write("icons/txfstv/expandWhite.svg", svgOf("#123456")),
                              4102444800000);  // 2100
    // A later listing (after kIconListingLifetime, or the next run) shows the newer file.
    kq::ui::forgetSharedIconListings();
    fake_.log().clear();
    auto icons = open(true);
    EXPECT_EQ(iconGets(fake_), std::vector<std::string>{"GET /icons/txfstv/expandwhite.svg"});
    EXPECT_EQ(icons->GetIcon("expandwhite-svg")->SVG.toStdString(), svgOf("#123456"));
}

TEST_F(IconStore, WhatTheServerAnswersDecidesWhatIsKept) {
    struct Case {
        std::string name;
        int faultStatus;         // 0: the fake answers as it is
        std::string serverBody;  // written to expandWhite.svg on the server
        bool cachedBefore;       // an older copy is in the cache
        std::string svg;         // the record's drawing afterwards
        bool builtIn;
    };
    const std::string old = svgOf("#010101");
    const std::vector<Case> cases = {
        {"404 without a cached copy", 404, svgOf("#ffffff"), false, "", true},
        {"404 keeps the cached copy", 404, svgOf("#ffffff"), true, old, false},
        {"not an SVG is refused", 0, "<html>busy</html>", false, "", true},
        {"not an SVG leaves the cached copy", 0, "<html>busy</html>", true, old, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = cacheExpandIcon(c.cachedBefore ? old : "");
        server_.write("icons/txfstv/expandWhite.svg", c.serverBody);
        fake_.clearFaults();
        if (c.faultStatus != 0) fake_.setFault("icons", {.status = c.faultStatus});
        auto icons = open(false);
        txIcon* icon = icons->GetIcon("expandwhite-svg");
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->DidDownload);  // the server answered
        EXPECT_EQ(icon->BuiltIn, c.builtIn);
        if (!c.builtIn) {
            EXPECT_EQ(icon->SVG.toStdString(), c.svg);
        }
        EXPECT_EQ(kq::fakes::readAll(file), c.cachedBefore ? old : "");
    }
}

TEST_F(IconStore, AStoppedServerLeavesTheBuiltInDrawingsAndSaysSo) {
    LogCapture capture;
    fake_.stop();
    auto icons = open(false);
    EXPECT_EQ(readyCount, 0);  // an inspector waits for onReady and asks for nothing
    EXPECT_NE(icons->error(), "");
    const auto cannot = [&] {
        int count = 0;
        for (const kq::log::LogRecord& r : capture.records()) {
            count += r.logClass == "txIcons" && r.level == static_cast<int>(TxLogLevel::Error) &&
                     r.text.rfind("Icons cannot connect to server", 0) == 0;
        }
        return count;
    };
    EXPECT_GE(cannot(), 1);

    // Asked anyway: the first download finds no server, and no other one is tried.
    const kq::ui::InspectorIconNames names = kq::ui::inspectorIconsReady(*icons);
    for (const std::string& name : {names.expand, names.collapse, names.rootOpen, names.rootClosed,
                                    std::string("folder-svg")}) {
        txIcon* icon = icons->GetIcon(name);
        ASSERT_NE(icon, nullptr) << name;
        EXPECT_TRUE(icon->BuiltIn) << name;
        EXPECT_FALSE(icon->DidDownload) << name;
    }
    EXPECT_TRUE(kq::ui::iconHostUnreachable(host_));
    EXPECT_FALSE(kq::ui::expanderGlyph(icons.get(), kq::ui::ExpanderGlyph::Collapse, QSize(12, 12))
                     .isNull());
    EXPECT_TRUE(cachedFiles().empty());

    // A second store does not wait for the server again and says so as well, once for each of
    // the two connections of its Load.
    const int before = cannot();
    auto second = open(false);
    EXPECT_EQ(cannot(), before + 2);
    EXPECT_EQ(readyCount, 0);
}

TEST_F(IconStore, AServerTheSettingsDoNotVouchForIsNotTrusted) {
    kq::services::setIconServerSettings({.host = host_, .serviceUri = fake_.serviceUri()});
    auto icons = open(false);
    EXPECT_EQ(readyCount, 0);
    EXPECT_NE(icons->error(), "");
    EXPECT_EQ(listings(), 0u);
    txIcon* expand = icons->GetIcon("expandwhite-svg");
    ASSERT_NE(expand, nullptr);
    EXPECT_FALSE(expand->DidDownload);
    EXPECT_TRUE(expand->BuiltIn);
    EXPECT_TRUE(iconGets(fake_).empty());  // the handshake failed before any request
    EXPECT_TRUE(cachedFiles().empty());
}

TEST_F(IconStore, WithoutAnIconServerNothingIsAsked) {
    kq::services::setIconServerSettings({});
    auto icons = open(true);
    EXPECT_EQ(icons->URI(), "");
    EXPECT_EQ(readyCount, 0);
    txIcon* expand = icons->GetIcon("expandwhite-svg");
    ASSERT_NE(expand, nullptr);
    EXPECT_TRUE(expand->BuiltIn);
    EXPECT_EQ(expand->url, "");
    EXPECT_TRUE(fake_.log().entries().empty());
    EXPECT_TRUE(cachedFiles().empty());
}

TEST_F(IconStore, GetAllIconsTakesTheExtensionWithoutLetterCase) {
    auto icons = open(false);
    EXPECT_TRUE(iconGets(fake_).empty());
    EXPECT_EQ(icons->GetAllIcons(".PNG"), 1);
    EXPECT_EQ(iconGets(fake_), std::vector<std::string>{"GET /icons/txfstv/pic.png"});
    EXPECT_EQ(icons->GetAllIcons(), 4);  // .png and .svg; folders and the text file skipped
    EXPECT_EQ(iconGets(fake_).size(), 4u);
}

TEST_F(IconStore, TheOptionalLoadingRoads) {
    auto icons = open(false);
    // A Lottie animation: its bytes, no picture.
    txIcon* anim = icons->GetIcon("anim-json");
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(anim->isLottie());
    EXPECT_EQ(anim->Lottie.toStdString(), R"({"v":"5.7","layers":[]})");
    EXPECT_FALSE(icons->bc.contains(QString::fromStdString(anim->name)));
    // The image list: the picture's index and size.
    icons->EnableFMXImgList = true;
    txIcon* pic = icons->GetIcon("pic-png");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->imgList, 0);
    EXPECT_EQ(pic->width, 3);
    EXPECT_EQ(pic->height, 2);
    // The drawing's text through the file service instead of the plain download.
    icons->EnableDL = false;
    icons->DLTextMode = true;
    txIcon* folder = icons->GetIcon("sub-folder-svg");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->SVG.toStdString(), svgOf("#e8b84a"));
    EXPECT_FALSE(folder->DidDownload);
}

TEST_F(IconStore, DownloadsThroughTheFileServiceSkipACurrentCopy) {
    const std::string file = (exe_.path() / "xicons" / cached("collapsewhite.svg")).string();
    {
        auto icons = open(false);
        icons->useFS = true;
        txIcon* icon = icons->GetIcon("collapsewhite-svg");
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->DidDownload);
        EXPECT_EQ(kq::fakes::readAll(file), svgOf("#eeeeee"));
        EXPECT_FALSE(icon->qzFile->dlskipped);
    }
    auto icons = open(false);
    icons->useFS = true;
    txIcon* icon = icons->GetIcon("collapsewhite-svg");
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->qzFile->dlskipped);
    EXPECT_TRUE(iconGets(fake_).empty());
}

}  // namespace
