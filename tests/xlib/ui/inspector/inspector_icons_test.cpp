// The property inspector's own icon store against the fake file service over TLS: opening an
// inspector fetches the icons of its set once, the cache serves the next one, its expanders are
// the set's glyphs, and a stopped server leaves it with the built-in drawings.
#include "xlib/ui/icons/inspector_icons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QObject>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fakes/fake_file_service.h"
#include "platform/text/ascii_text.h"
#include "support/log_capture.h"
#include "tests/xlib/ui/icons/icon_fixture.h"
#include "xlib/core/qt_ui_handover.h"
#include "xlib/core/ui_handover.h"
#include "xlib/ui/icons/icon_thread.h"
#include "xlib/ui/icons/txicons.h"
#include "xlib/ui/inspector/txix.h"

// A nested object, so that the inspector shows a node with children and an expander.
class tIconPart : public QObject {
    Q_OBJECT
    Q_PROPERTY(int major MEMBER m_major)
public:
    int m_major = 3;
};

class tIconSample : public QObject {
    Q_OBJECT
    Q_PROPERTY(tIconPart* Part READ part)
public:
    tIconPart* part() { return &m_part; }
    tIconPart m_part;
};

namespace {

using kq::fakes::FakeFileService;
using kq::fakes::TempFolder;

// The icons an inspector asks for once its store is ready, as files of the set.
const std::vector<std::string> kAskedFiles = {"collapsewhite.svg", "expandwhite.svg", "file.svg",
                                              "folder.svg",        "openfolder.svg",  "root.svg",
                                              "rootOrange.svg",    "up.svg"};

class InspectorIcons : public IconTest {
protected:
    void SetUp() override {
        IconTest::SetUp();
        for (const std::string& file : kAskedFiles) {
            server_.write("icons/txfstv/" + file, svgOf("#ffffff"));
        }
        // Listed but never asked for.
        server_.write("icons/txfstv/extra.svg", svgOf("#ffffff"));
        server_.write("icons/txfstv/sub/deep.svg", svgOf("#ffffff"));
        ASSERT_TRUE(fake_.start());
        host_ = "127.0.0.1:" + std::to_string(fake_.port());
        kq::services::setIconServerSettings(
            {.host = host_, .serviceUri = fake_.serviceUri(), .caFile = fake_.certFile()});
    }

    static std::unique_ptr<txix> openInspector() {
        auto ix = std::make_unique<txix>();
        ix->DisableTestSizing = true;
        ix->resize(400, 300);
        return ix;
    }

    // Dark pixels in the expander area of the node "Part" (its bottom line left out).
    static int expanderPixels(txix& ix) {
        kq::ui::txNode* part = ix.nodeAt(0);
        EXPECT_NE(part, nullptr);
        if (!part) return 0;
        const QRect row = ix.visualItemRect(part);
        const QImage image = ix.grab().toImage();
        int dark = 0;
        for (int x = 0; x < ix.indentation(); ++x) {
            for (int y = row.top(); y < row.bottom(); ++y) {
                const QPoint at = ix.viewport()->mapTo(&ix, QPoint(x, y));
                if (qAlpha(image.pixel(at)) > 0 && qGray(image.pixel(at)) < 128) ++dark;
            }
        }
        return dark;
    }

    TempFolder server_{"kq-ix-icons-server"};
    FakeFileService fake_{{.root = server_.path(), .pathMap = {"/libx=d:\\libx"}, .tls = true}};
    std::string host_;
};

TEST_F(InspectorIcons, TheFirstOpenFetchesEachIconOfTheSetOnceAndTheNextOneNothing) {
    std::vector<std::string> expectedGets;
    std::set<std::string> expectedFiles;
    for (std::string file : kAskedFiles) {
        file = kq::text::lowerAscii(file);
        expectedGets.push_back("GET /icons/txfstv/" + file);
        expectedFiles.insert(host_ + "/icons/txfstv/" + file);
    }
    std::sort(expectedGets.begin(), expectedGets.end());

    {
        auto ix = openInspector();
        ASSERT_NE(ix->Icons(), nullptr);
        EXPECT_EQ(ix->Icons()->RootPath(), "txfstv");
        EXPECT_EQ(ix->Icons()->error(), "");
        EXPECT_EQ(iconGets(fake_), expectedGets);
        EXPECT_EQ(cachedFiles(), expectedFiles);
        EXPECT_EQ(ix->iconNames().expand, "expandwhite-svg");
        EXPECT_EQ(ix->iconNames().rootClosed, "rootOrange-svg");
        for (const char* name : {"expandwhite-svg", "collapsewhite-svg"}) {
            txIcon* icon = ix->Icons()->GetIcon(name);
            ASSERT_NE(icon, nullptr) << name;
            EXPECT_FALSE(icon->BuiltIn) << name;
            EXPECT_TRUE(icon->DidDownload) << name;
        }
    }

    fake_.log().clear();
    auto again = openInspector();
    EXPECT_TRUE(iconGets(fake_).empty());
    EXPECT_EQ(cachedFiles(), expectedFiles);
    txIcon* expand = again->Icons()->GetIcon("expandwhite-svg");
    ASSERT_NE(expand, nullptr);
    EXPECT_FALSE(expand->BuiltIn);  // from the cache
}

TEST_F(InspectorIcons, TheExpandersAreTheSetsGlyphsOrTheBuiltInOnes) {
    // The set's expand glyph is a full square; the built-in one is a triangle.
    tIconSample sample;
    auto fromSet = openInspector();
    fromSet->SetExpanders(true);
    fromSet->SetExpanderSize(20);
    fromSet->setaObject(&sample);
    const txIcon* setGlyph = fromSet->Icons()->GetIcon("expandwhite-svg");
    ASSERT_NE(setGlyph, nullptr);
    ASSERT_FALSE(setGlyph->BuiltIn);

    kq::services::setIconServerSettings({});
    auto builtIn = openInspector();
    builtIn->SetExpanders(true);
    builtIn->SetExpanderSize(20);
    builtIn->setaObject(&sample);
    const txIcon* ownGlyph = builtIn->Icons()->GetIcon("expandwhite-svg");
    ASSERT_NE(ownGlyph, nullptr);
    ASSERT_TRUE(ownGlyph->BuiltIn);

    const int square = expanderPixels(*fromSet);
    const int triangle = expanderPixels(*builtIn);
    EXPECT_GT(triangle, 5);
    EXPECT_GT(square, triangle + triangle / 2);
}

TEST_F(InspectorIcons, InTheProgramTheExpandersTurnIntoTheSetsGlyphsWhenTheyArrive) {
    kq::core::QtUiHandover handover;
    kq::core::setUiHandover(&handover);
    fake_.setFault("icons", {.delay = std::chrono::milliseconds(200)});
    tIconSample sample;
    auto ix = openInspector();
    ix->SetExpanders(true);
    ix->SetExpanderSize(20);
    ix->setaObject(&sample);
    ASSERT_NE(ix->Icons(), nullptr);
    EXPECT_TRUE(ix->Icons()->background());
    // The built-in triangle while the set is listed and its glyphs fetched.
    const int triangle = expanderPixels(*ix);
    EXPECT_FALSE(ix->Icons()->GotIcon("expandwhite-svg"));
    ASSERT_TRUE(runUntil(
        [&] {
            return ix->Icons()->GotIcon("expandwhite-svg") && ix->Icons()->pendingFetches() == 0;
        },
        std::chrono::seconds(30)));
    EXPECT_FALSE(ix->Icons()->GetIcon("expandwhite-svg")->BuiltIn);
    const int square = expanderPixels(*ix);
    EXPECT_GT(triangle, 5);
    EXPECT_GT(square, triangle + triangle / 2);
    ix.reset();
    EXPECT_TRUE(runUntil([] { return !kq::ui::iconThreadBusy(); }, std::chrono::seconds(10)));
    handover.close();
    kq::core::setUiHandover(nullptr);
}

TEST_F(InspectorIcons, AStoppedServerStillLetsTheInspectorOpen) {
    LogCapture capture;
    fake_.stop();
    const auto started = std::chrono::steady_clock::now();
    tIconSample sample;
    auto ix = openInspector();
    ix->SetExpanders(true);
    ix->SetExpanderSize(20);
    ix->setaObject(&sample);
    // Refused connections answer at once; the bound is far above the store's time-outs.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    ASSERT_NE(ix->Icons(), nullptr);
    EXPECT_NE(ix->Icons()->error(), "");
    EXPECT_FALSE(ix->Icons()->GotIcon("expandwhite-svg"));  // no ready event, nothing asked
    EXPECT_GT(expanderPixels(*ix), 5);                      // the built-in glyph
    EXPECT_TRUE(cachedFiles().empty());
    const auto records = capture.records();
    const bool said = std::any_of(records.begin(), records.end(), [](const kq::log::LogRecord& r) {
        return r.logClass == "txIcons" && r.text.rfind("Icons cannot connect to server", 0) == 0;
    });
    EXPECT_TRUE(said);
}

}  // namespace

#include "inspector_icons_test.moc"
