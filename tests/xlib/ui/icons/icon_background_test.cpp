// A store made on the UI thread of a program (a hand-over service installed) against a slow
// icon server: the UI thread keeps its pace while the set is listed and its icons downloaded on
// the icon thread, the icons still arrive and are cached as a synchronous store caches them, the
// cached file shows until then, and a closed store or a stop lets go of a download at once.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_file_service.h"
#include "icon_fixture.h"
#include "platform/http/abandon.h"
#include "support/thread_names.h"
#include "xlib/core/qt_ui_handover.h"
#include "xlib/core/ui_handover.h"
#include "xlib/ui/icons/icon_hooks.h"
#include "xlib/ui/icons/icon_thread.h"
#include "xlib/ui/icons/inspector_icons.h"
#include "xlib/ui/icons/txicons.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The files of the icons an inspector asks for once its store is ready.
const std::vector<std::string> kAskedFiles = {"collapsewhite.svg", "expandwhite.svg", "file.svg",
                                              "folder.svg",        "openfolder.svg",  "root.svg",
                                              "rootorange.svg",    "up.svg"};

// A timer of the UI thread and the longest time between two of its ticks.
class Ticker {
public:
    explicit Ticker(std::chrono::milliseconds period) {
        last_ = Clock::now();
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
            ++ticks_;
        });
        timer_.start(period);
    }
    // Counts the time since the last tick too.
    Clock::duration longestGap() const { return std::max(longest_, Clock::now() - last_); }
    int ticks() const { return ticks_; }

private:
    QTimer timer_;
    Clock::time_point last_;
    Clock::duration longest_{0};
    int ticks_ = 0;
};

class BackgroundIcons : public ServedIconTest {
protected:
    void SetUp() override {
        ServedIconTest::SetUp();
        handover_ = std::make_unique<kq::core::QtUiHandover>();
        kq::core::setUiHandover(handover_.get());
        for (const std::string& file : kAskedFiles) {
            server_.write("icons/txfstv/" + file, svgOf("#ffffff"));
        }
        serve();
    }
    void TearDown() override {
        // Nothing of this test's stores may reach the next one's folders.
        EXPECT_TRUE(runUntil([] { return !kq::ui::iconThreadBusy(); }, 10s));
        handover_->close();
        kq::core::setUiHandover(nullptr);
        handover_.reset();
        ServedIconTest::TearDown();
    }

    // Both ready events of its Load came, and every fetch they asked for.
    static bool settled(const Inspector& inspector) {
        return inspector.ready == 2 && inspector.store->pendingFetches() == 0;
    }
    bool downloadStarted() {
        const auto entries = fake_.log().entries();
        return std::any_of(entries.begin(), entries.end(),
                           [](const std::string& e) { return e.rfind("GET /icons/", 0) == 0; });
    }

    std::unique_ptr<kq::core::QtUiHandover> handover_;
};

TEST_F(BackgroundIcons, TheUiThreadKeepsItsPaceWhileTheSetIsListedAndFetched) {
    // Each answer alone would stop a synchronous store's UI thread for its delay.
    fake_.setFault("GetPathMap", {.delay = 1000ms});
    fake_.setFault("GetItems", {.delay = 1000ms});
    fake_.setFault("icons", {.delay = 250ms});
    Ticker ticker(20ms);
    const auto started = Clock::now();
    auto inspector = openInspector();
    // The connection waits for nothing: a store that listed and fetched here would take over
    // 4 s, and the ticker below catches a wait for any one answer.
    EXPECT_LT(Clock::now() - started, 2s);
    EXPECT_TRUE(inspector->store->background());
    EXPECT_EQ(inspector->ready, 0);  // the ready event comes with the listing
    ASSERT_TRUE(runUntil([&] { return settled(*inspector); }, 60s));
    const auto took = Clock::now() - started;

    // Over 4 s of answers; the timer never waited for one (a loaded machine gets a margin).
    EXPECT_GT(took, 4000ms);
    EXPECT_LT(ticker.longestGap(), 900ms);
    EXPECT_GT(ticker.ticks(), static_cast<int>(took / 20ms) / 4);

    // As a synchronous store: one listing, then each asked icon once, cached and drawn.
    const auto entries = fake_.log().entries();
    const auto listing = std::find(entries.begin(), entries.end(), "POST /api/FS/GetItems");
    ASSERT_NE(listing, entries.end());
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "POST /api/FS/GetItems"), 1);
    const auto firstGet = std::find_if(entries.begin(), entries.end(), [](const std::string& e) {
        return e.rfind("GET /icons/", 0) == 0;
    });
    EXPECT_GT(firstGet, listing);  // the icons are asked for once the set is listed
    std::vector<std::string> expected;
    for (const std::string& file : kAskedFiles) expected.push_back("GET /icons/txfstv/" + file);
    EXPECT_EQ(iconGets(fake_), expected);
    EXPECT_EQ(cachedFiles().size(), kAskedFiles.size());
    txIcon* expand = inspector->store->GetIcon("expandwhite-svg");
    ASSERT_NE(expand, nullptr);
    EXPECT_TRUE(expand->DidDownload);
    EXPECT_FALSE(expand->BuiltIn);
    EXPECT_TRUE(expand->isSVG());
    EXPECT_EQ(expand->SVG.toStdString(), svgOf("#ffffff"));
    EXPECT_EQ(expand->fn, (exe_.path() / "xicons" / cached("expandwhite.svg")).string());
    EXPECT_GT(countThreadsNamed(kq::ui::kIconThreadName), 0);
}

TEST_F(BackgroundIcons, UntilItsDownloadIsInAnIconShowsWhatTheCacheHas) {
    struct Case {
        std::string name;
        bool cachedBefore;          // an older copy is in the cache
        int faultStatus;            // 0: the server sends its file
        std::string before, after;  // the drawing then; empty: the built-in one
    };
    const std::string old = svgOf("#010101");
    const std::string fresh = svgOf("#ffffff");
    const std::vector<Case> cases = {
        {"nothing cached, the file sent", false, 0, "", fresh},
        {"an old copy, the new file sent", true, 0, old, fresh},
        {"an old copy, the file refused", true, 404, old, old},
        {"nothing cached, the file refused", false, 404, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = cacheExpandIcon(c.cachedBefore ? old : "");
        fake_.clearFaults();
        fake_.setFault("icons", {.status = c.faultStatus, .delay = 300ms});
        auto store = std::make_unique<txIcons>();
        int arrived = 0;
        store->onIconArrived = [&](txIcon&) { ++arrived; };
        store->Load(store->URI(), "txfstv", false);
        ASSERT_TRUE(runUntil([&] { return store->pendingFetches() == 0; }, 20s));
        txIcon* icon = store->GetIcon("expandwhite-svg");
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->BuiltIn, c.before.empty());
        if (!c.before.empty()) {
            EXPECT_EQ(icon->SVG.toStdString(), c.before);
        }
        EXPECT_FALSE(icon->DidDownload);
        ASSERT_TRUE(runUntil([&] { return store->pendingFetches() == 0; }, 20s));
        EXPECT_EQ(arrived, 1);
        EXPECT_TRUE(icon->DidDownload);  // the server answered
        EXPECT_EQ(icon->BuiltIn, c.after.empty());
        if (!c.after.empty()) {
            EXPECT_EQ(icon->SVG.toStdString(), c.after);
        }
        EXPECT_EQ(kq::fakes::readAll(file), c.after);
    }
}

TEST_F(BackgroundIcons, AClosedStoreOrAStopLetsGoOfASlowDownloadAtOnce) {
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<txIcons>&)> end;
    };
    const std::vector<Case> cases = {
        {"the window closes", [](std::unique_ptr<txIcons>& store) { store.reset(); }},
        {"the program stops",
         [](std::unique_ptr<txIcons>&) {
             kq::http::abandonAll();
             EXPECT_TRUE(kq::ui::stopIconThread(1000ms));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.log().clear();
        kq::ui::forgetSharedIconListings();
        fake_.setFault("icons", {.delay = 60s});
        auto inspector = openInspector();
        Ticker ticker(20ms);
        ASSERT_TRUE(runUntil([&] { return downloadStarted(); }, 20s));
        EXPECT_GE(inspector->ready, 1);
        const auto started = Clock::now();
        c.end(inspector->store);
        EXPECT_LT(Clock::now() - started, 2s);
        EXPECT_TRUE(runUntil([] { return !kq::ui::iconThreadBusy(); }, 2000ms));
        EXPECT_LT(Clock::now() - started, 2s);
        EXPECT_LT(ticker.longestGap(), 900ms);
        inspector->store.reset();
        kq::http::resumeAll();
        kq::ui::resumeIconThread();
    }
}

}  // namespace
