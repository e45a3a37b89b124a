// How often a set is listed: once per Load, once for all the stores of a window (each inspector
// has its own) while the shared listing lasts, and a listing that times out backs the service
// off. Against the fake file service over TLS, counting its GetItems requests.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_file_service.h"
#include "icon_fixture.h"
#include "support/log_capture.h"
#include "xlib/ui/icons/inspector_icons.h"
#include "xlib/ui/icons/txicons.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The files an inspector asks for once its store is ready.
const std::vector<std::string> kInspectorFiles = {
    "collapsewhite.svg", "expandwhite.svg", "file.svg",       "folder.svg",
    "openfolder.svg",    "root.svg",        "rootorange.svg", "up.svg"};

class IconListing : public ServedIconTest {
protected:
    void SetUp() override {
        IconTest::SetUp();
        for (const std::string& file : kInspectorFiles) {
            server_.write("icons/txfstv/" + file, svgOf("#4a7ab8"));
        }
        server_.write("icons/txfstv/sub/deep.svg", svgOf("#4a7ab8"));
        server_.write("icons/other/x.svg", svgOf("#000000"));
        serve();
    }
};

TEST_F(IconListing, OneLoadListsTheSetOnce) {
    auto inspector = openInspector();
    EXPECT_EQ(inspector->store->error(), "");
    EXPECT_EQ(requestsFor("GetItems"), 1u);
    EXPECT_EQ(requestsFor("GetPathMap"), 1u);  // the second connection keeps the first one
    EXPECT_EQ(inspector->ready, 2);            // each connection is reported, as before
    EXPECT_NE(inspector->store->FIles().lookup("d:\\libx\\icons\\txfstv\\sub\\deep.svg"), nullptr);

    // Another set is another listing; the same set again, from the same store, none.
    inspector->store->Load(inspector->store->URI(), "other", false);
    EXPECT_EQ(requestsFor("GetItems"), 2u);
    EXPECT_NE(inspector->store->FIles().lookup("d:\\libx\\icons\\other\\x.svg"), nullptr);
    inspector->store->Load(inspector->store->URI(), "other", false);
    EXPECT_EQ(requestsFor("GetItems"), 2u);
}

TEST_F(IconListing, TheStoresOfAWindowShareOneListingForItsLifetime) {
    constexpr auto kLifetime = 3s;
    kq::ui::setIconListingLifetime(kLifetime);
    const auto started = Clock::now();
    auto first = openInspector();
    const auto listedBy = Clock::now();
    std::vector<std::unique_ptr<Inspector>> window;
    for (int i = 0; i < 3; ++i) window.push_back(openInspector());
    ASSERT_LT(Clock::now(), started + kLifetime) << "the stores outlasted the listing's lifetime";
    EXPECT_EQ(requestsFor("GetItems"), 1u);
    EXPECT_EQ(requestsFor("GetPathMap"), 4u);  // each store has its own connection

    // Each store holds its own copy of the listing, its records delivered by it.
    window.insert(window.begin(), std::move(first));
    std::set<const kqzFile*> records;
    for (const auto& inspector : window) {
        EXPECT_EQ(inspector->store->error(), "");
        const txIcon* expand = inspector->store->GetIcon("expandwhite-svg");
        ASSERT_NE(expand, nullptr);
        ASSERT_NE(expand->qzFile, nullptr);
        EXPECT_EQ(expand->qzFile->fsx, inspector->store.get());
        EXPECT_EQ(expand->qzFile->Size, static_cast<qint64>(svgOf("#4a7ab8").size()));
        records.insert(expand->qzFile);
    }
    EXPECT_EQ(records.size(), window.size());

    // After the lifetime the set is listed again, and shared again.
    std::this_thread::sleep_until(listedBy + kLifetime + 100ms);
    fake_.log().clear();
    auto later = openInspector();
    auto next = openInspector();
    EXPECT_EQ(requestsFor("GetItems"), 1u);
}

TEST_F(IconListing, TheStoresOfAWindowStillGetTheirIconsAndTheirReadyEvents) {
    std::vector<std::unique_ptr<Inspector>> window;
    for (int i = 0; i < 4; ++i) window.push_back(openInspector());
    EXPECT_EQ(requestsFor("GetItems"), 1u);

    // The first store fetched each icon once; the others found it in the cache, current.
    std::vector<std::string> expectedGets;
    std::set<std::string> expectedFiles;
    for (const std::string& file : kInspectorFiles) {
        expectedGets.push_back("GET /icons/txfstv/" + file);
        expectedFiles.insert(host_ + "/icons/txfstv/" + file);
    }
    EXPECT_EQ(iconGets(fake_), expectedGets);
    EXPECT_EQ(cachedFiles(), expectedFiles);
    for (const auto& inspector : window) {
        EXPECT_EQ(inspector->ready, 2);
        for (const std::string& file : kInspectorFiles) {
            std::string name = file;
            name.replace(name.rfind('.'), 1, "-");
            ASSERT_TRUE(inspector->store->GotIcon(name)) << name;
            const txIcon* icon = inspector->store->GetIcon(name);
            ASSERT_NE(icon, nullptr) << name;
            EXPECT_TRUE(icon->DidDownload) << name;
            EXPECT_FALSE(icon->BuiltIn) << name;
            EXPECT_EQ(icon->SVG.toStdString(), svgOf("#4a7ab8")) << name;
        }
    }
}

TEST_F(IconListing, FourStoresOfATricklingSetWaitForAboutOneListing) {
    // About 2 s a listing here; the program's bound for one is 15 s.
    fake_.setFault("GetItems", {.paceBytes = 512, .pacePause = 100ms});
    const auto started = Clock::now();
    auto first = openInspector();
    const auto one = Clock::now() - started;
    std::vector<std::unique_ptr<Inspector>> window;
    for (int i = 0; i < 3; ++i) window.push_back(openInspector());
    const auto all = Clock::now() - started;

    EXPECT_EQ(first->store->error(), "");
    EXPECT_EQ(first->ready, 2);
    EXPECT_EQ(requestsFor("GetItems"), 1u);
    EXPECT_GE(one, 1s) << "the listing was not trickled";
    // Old code: eight listings, four times the first store's two.
    EXPECT_LT(all, one * 2) << "the first store took "
                            << std::chrono::duration_cast<std::chrono::milliseconds>(one).count()
                            << " ms, all four "
                            << std::chrono::duration_cast<std::chrono::milliseconds>(all).count()
                            << " ms";
    for (const auto& inspector : window) {
        EXPECT_EQ(inspector->ready, 2);
        const txIcon* expand = inspector->store->GetIcon("expandwhite-svg");
        ASSERT_NE(expand, nullptr);
        EXPECT_FALSE(expand->BuiltIn);
    }
}

TEST_F(IconListing, AListingThatTimesOutBacksTheServiceOff) {
    fake_.setFault("GetItems", {.headPause = 30s});
    LogCapture log;
    auto inspector = std::make_unique<Inspector>();
    inspector->store->onReady = txNotifyEvent(inspector.get(), &Inspector::onReady);
    // Short, so that the test is; the program's is kq::http::kCallTimeouts.
    inspector->store->Connection()->xdclient().settings().callTimeouts.total = 800ms;
    const auto started = Clock::now();
    kq::ui::loadInspectorIcons(*inspector->store);
    EXPECT_LT(Clock::now() - started, 8s);

    EXPECT_NE(inspector->store->error(), "");
    EXPECT_EQ(inspector->ready, 0);  // no listing: the inspector keeps its built-in glyphs
    EXPECT_EQ(requestsFor("GetItems"), 1u);
    EXPECT_TRUE(kq::ui::iconServiceUnreachable(fake_.serviceUri()).has_value());
    const auto errors = log.find("txIcons", TxLogLevel::Error, "txIcons.getlist = GetItems: ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find(" is not asked again for 90 s"), std::string::npos)
        << errors[0].text;

    // The next store of the window does not wait for it.
    fake_.log().clear();
    auto next = openInspector();
    EXPECT_TRUE(fake_.log().entries().empty());
    EXPECT_NE(next->store->error(), "");
    EXPECT_EQ(next->ready, 0);
    EXPECT_FALSE(log.find("txIcons", TxLogLevel::Error, "Icons cannot connect to server").empty());
}

TEST_F(IconListing, ASharedListingIsACopyUntilItsLifetimeEnds) {
    kqzFileList listing;
    listing.root = "d:\\libx\\icons\\txfstv";
    kqzFile* file = listing.files()->add();
    file->FullFN = "d:\\libx\\icons\\txfstv\\up.svg";
    file->Size = 120;
    file->svWriteTime = TDateTime(45000.5);
    file->fWriteTime = TDateTime(45000.25);
    file->WriteTimeS = "1/3/2023 12:00:00";
    kqzFile* folder = listing.files()->add();
    folder->FullFN = "d:\\libx\\icons\\txfstv\\sub";
    folder->IsDir = true;
    txIcons owner;
    owner.mark(&listing);

    const auto t0 = kq::ui::IconClock::now();
    kq::ui::shareIconListing("https://Icons.Example.net/api", "d:\\libx\\icons\\TXFSTV", listing,
                             t0);
    struct Case {
        std::string uri;
        std::string folder;
        std::chrono::milliseconds after;
        bool shared;
    };
    const Case cases[] = {
        {"https://icons.example.net/api", "d:\\libx\\icons\\txfstv", 0ms, true},
        {"https://icons.example.net/api", "d:\\libx\\icons\\txfstv",
         kq::ui::kIconListingLifetime - 1ms, true},
        {"https://icons.example.net/api", "d:\\libx\\icons\\other", 0ms, false},
        {"https://files.example.net/api", "d:\\libx\\icons\\txfstv", 0ms, false},
        {"https://icons.example.net/api", "d:\\libx\\icons\\txfstv", kq::ui::kIconListingLifetime,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " after " + std::to_string(c.after.count()) + " ms");
        const auto copy = kq::ui::sharedIconListing(c.uri, c.folder, t0 + c.after);
        if (!c.shared) {
            EXPECT_EQ(copy, nullptr);
            continue;
        }
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->root, listing.root);
        ASSERT_EQ(copy->files()->count(), 2);
        const kqzFile* up = copy->files()->at(0);
        EXPECT_NE(up, file);
        EXPECT_EQ(up->FullFN, file->FullFN);
        EXPECT_EQ(up->Size, 120);
        EXPECT_EQ(up->svWriteTime, file->svWriteTime);
        EXPECT_EQ(up->fWriteTime, file->fWriteTime);
        EXPECT_EQ(up->WriteTimeS, file->WriteTimeS);
        EXPECT_EQ(up->fsx, nullptr);  // the store that takes it marks it
        EXPECT_TRUE(copy->files()->at(1)->IsDir);
    }
    // The last case ended it.
    EXPECT_EQ(
        kq::ui::sharedIconListing("https://icons.example.net/api", "d:\\libx\\icons\\txfstv", t0),
        nullptr);
}

}  // namespace
