// The icon store when things go wrong: a refused file fails alone, a server that cannot be
// reached is left alone for the back-off and asked again after it, and a trickling server costs
// one bounded wait.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_file_service.h"
#include "icon_fixture.h"
#include "platform/http/abandon.h"
#include "platform/http/deadlines.h"
#include "support/log_capture.h"
#include "xlib/ui/icons/inspector_icons.h"
#include "xlib/ui/icons/txicons.h"

using Kind = kq::http::TransportFailure::Kind;
using namespace std::chrono_literals;

namespace {

// What an inspector's store fetches, and one more icon for a later window.
const std::vector<std::string> kSetFiles = {
    "openfolder.svg",    "folder.svg", "file.svg",       "up.svg",   "expandwhite.svg",
    "collapsewhite.svg", "root.svg",   "rootorange.svg", "extra.svg"};

// Short bounds so a failing download ends soon; the store's own are kSmallFileTimeouts.
constexpr kq::http::Timeouts kTight{
    .connect = 2000ms,
    .total = 1500ms,
    .stall = 1000ms,
};

// Before each test this fixture resets the global icon state through IconTest::SetUp, writes every
// set file to the server in one colour, and then serves them. Only after serve() does the fake
// become the icon server.
class IconFailures : public ServedIconTest {
protected:
    void SetUp() override {
        IconTest::SetUp();
        for (const std::string& file : kSetFiles) {
            server_.write("icons/txfstv/" + file, svgOf("#123456"));
        }
        serve();
    }
};

// Searches the text of every captured record for a substring, whatever the record's class or
// level. It answers false when nothing was captured.
bool anyRecordHolds(const LogCapture& log, const std::string& text) {
    for (const kq::log::LogRecord& r : log.records()) {
        if (r.text.find(text) != std::string::npos) return true;
    }
    return false;
}

TEST_F(IconFailures, ARefusedFileFailsAloneAndTheOtherIconsStillCome) {
    struct Case {
        std::string label;
        std::string serverFile;  // written in place of the set's file; empty: none
        std::string bytes;
        std::string asked;
        std::string logClass;  // who names the reason
        std::string logText;
    };
    const std::string overSize = "<svg xmlns=\"http://www.w3.org/2000/svg\"><!--" +
                                 std::string(1536 * 1024, 'x') + "--></svg>";
    // The oversize drawing is 1536 × 1024 = 1572864 bytes of padding, which is over the
    // 1048576-byte limit named in the expected log text.
    const std::vector<Case> cases = {
        {"larger than an icon may be", "openfolder.svg", overSize, "openfolder-svg", "txIcons",
         "DownloadIcon = " + urlOf("openfolder.svg") +
             " is larger than the 1048576 bytes an icon may have"},
        {"a blank in the name", "open folder.svg", svgOf("#000000"), "open folder-svg", "txIcons",
         "DownloadIcon = " + urlOf("open folder.svg") +
             " holds a blank, which no icon address may hold"},
        {"not a drawing", "openfolder.svg", "<html>busy</html>", "openfolder-svg", "txIcons",
         "DownloadIcon = " + urlOf("openfolder.svg") +
             " is not an SVG drawing; the cached file stays"},
        {"not on the server", "", "", "gone-svg", "tDL", urlOf("gone.svg") + " - Not Found = 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts with no cache, no marked servers and no shared listing. This makes the
        // store list the set again and see the file that this case writes.
        std::filesystem::remove_all(exe_.path() / "xicons");
        kq::ui::forgetUnreachableIconServers();
        kq::ui::forgetSharedIconListings();
        // The bad file is written after the fixture has served. It still reaches the store because
        // open() lists the server afresh.
        if (!c.serverFile.empty()) server_.write("icons/txfstv/" + c.serverFile, c.bytes);
        fake_.log().clear();
        LogCapture log;

        auto icons = open();
        // The record must survive a refused download. Without this, an inspector asking for the
        // icon would get null.
        ASSERT_NE(icons->GetIcon(c.asked), nullptr);  // the record stays, built in or empty
        EXPECT_TRUE(log.has(c.logClass, c.logText, static_cast<int>(TxLogLevel::Error)));
        // No record may carry this transfer error text. The refusal must be logged only under its
        // own reason.
        EXPECT_FALSE(anyRecordHolds(log, "Failure writing output"));
        // A refused file is a problem with that file, not with the server, so the host must not be
        // marked.
        EXPECT_FALSE(kq::ui::iconHostUnreachable(host_));

        // The inspector's other icons come, and so does a later window's.
        kq::ui::inspectorIconsReady(*icons);
        auto later = open();
        txIcon* extra = later->GetIcon("extra-svg");
        ASSERT_NE(extra, nullptr);
        EXPECT_TRUE(extra->DidDownload);
        const std::set<std::string> files = cachedFiles();
        for (const std::string& file : kSetFiles) {
            // Only a refused set file stays uncached. "open folder.svg" is not in kSetFiles, and
            // the 404 case writes nothing, so in those two cases every set file is expected in the
            // cache.
            if (file == c.serverFile) {
                EXPECT_EQ(files.count(cached(file)), 0u) << file;
            } else {
                EXPECT_EQ(files.count(cached(file)), 1u) << file;
            }
        }
        // Restores the good openfolder.svg and drops the blank-named file, so the next case starts
        // from the original set.
        server_.write("icons/txfstv/openfolder.svg", svgOf("#123456"));
        std::filesystem::remove(server_.path() / "icons/txfstv/open folder.svg");
    }
}

TEST_F(IconFailures, AnIconHostThatCannotBeReachedIsLeftAloneForTheBackOffOnly) {
    const int port = fake_.port();
    struct Case {
        std::string label;
        std::function<void()> breakIt;
        std::function<void()> mendIt;
        Kind kind;
    };
    const std::vector<Case> cases = {
        {"refuses connections", [&] { fake_.stop(); }, [&] { ASSERT_TRUE(fake_.start(port)); },
         Kind::Connect},
        {"times out", [&] { fake_.setFault("icons", {.delay = 10s}); },
         [&] { fake_.clearFaults(); }, Kind::Timeout},
    };
    constexpr auto kBackOff = 3s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(exe_.path() / "xicons");
        kq::ui::forgetUnreachableIconServers();
        kq::ui::setIconServerBackOff(kBackOff);
        auto icons = open();
        // Tightened after open() so the failing download ends after about 1.5 s. Otherwise the
        // store's own bounds would outlast the 10 s delay fault.
        icons->dl.hdown.timeouts = kTight;

        c.breakIt();
        LogCapture log;
        txIcon* expand = icons->GetIcon("expandwhite-svg");
        // Taken after the mark is set, so markedBy + kBackOff is no earlier than the end of the
        // real back-off. The sleep below then surely passes it.
        const auto markedBy = std::chrono::steady_clock::now();
        ASSERT_NE(expand, nullptr);
        EXPECT_FALSE(expand->DidDownload);
        EXPECT_EQ(icons->dl.lastFailure(), c.kind);
        EXPECT_TRUE(kq::ui::iconHostUnreachable(host_));
        // Exactly one error record must name the URL. A second record would mean the failure was
        // retried or reported twice.
        EXPECT_EQ(
            log.find("txIcons", TxLogLevel::Error, "DownloadIcon = " + urlOf("expandwhite.svg"))
                .size(),
            1u);

        // During the back-off neither this store nor a later window asks the host.
        c.mendIt();
        fake_.log().clear();
        txIcon* collapse = icons->GetIcon("collapsewhite-svg");
        ASSERT_NE(collapse, nullptr);
        EXPECT_FALSE(collapse->DidDownload);
        auto later = open();
        ASSERT_NE(later->GetIcon("up-svg"), nullptr);
        // If the checks ran past the back-off, a missing GET would prove nothing, so the test
        // stops here instead.
        ASSERT_LT(std::chrono::steady_clock::now(), markedBy + kBackOff)
            << "the checks outlasted the back-off";
        EXPECT_TRUE(iconGets(fake_).empty());

        // After it the host is asked again.
        std::this_thread::sleep_until(markedBy + kBackOff + 100ms);
        EXPECT_FALSE(kq::ui::iconHostUnreachable(host_));
        txIcon* folder = later->GetIcon("folder-svg");
        ASSERT_NE(folder, nullptr);
        EXPECT_TRUE(folder->DidDownload);
        // Only the one icon asked for is fetched after the back-off. Icons asked for during it are
        // not fetched again.
        EXPECT_EQ(iconGets(fake_), std::vector<std::string>{"GET /icons/txfstv/folder.svg"});
        EXPECT_EQ(cachedFiles().count(cached("folder.svg")), 1u);
    }
}

TEST_F(IconFailures, AFileServiceIsLeftAloneOnlyWhenItCouldNotBeReached) {
    const int port = fake_.port();
    struct Case {
        std::string label;
        std::function<void()> breakIt;
        std::function<void()> mendIt;
        // Only a failure to connect marks the service. A 500 answer is a reply from a reachable
        // service and must leave it unmarked.
        bool leftAlone;
    };
    const std::vector<Case> cases = {
        {"refuses connections", [&] { fake_.stop(); }, [&] { ASSERT_TRUE(fake_.start(port)); },
         true},
        {"answers 500", [&] { fake_.setFault("GetPathMap", {.status = 500}); },
         [&] { fake_.clearFaults(); }, false},
    };
    constexpr auto kBackOff = 3s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        kq::ui::forgetUnreachableIconServers();
        kq::ui::forgetSharedIconListings();
        kq::ui::setIconServerBackOff(kBackOff);
        c.breakIt();
        auto first = open();
        const auto markedBy = std::chrono::steady_clock::now();
        EXPECT_NE(first->error(), "");
        // iconServiceUnreachable answers the stored reason when the service is marked, so
        // has_value() tells whether a mark exists.
        EXPECT_EQ(kq::ui::iconServiceUnreachable(first->URI()).has_value(), c.leftAlone);

        c.mendIt();
        fake_.log().clear();
        auto second = open();
        if (c.leftAlone) {
            ASSERT_LT(std::chrono::steady_clock::now(), markedBy + kBackOff)
                << "the checks outlasted the back-off";
            // While marked, the second store sends no GetPathMap and carries an error, even though
            // the service has been mended.
            EXPECT_EQ(requestsFor("GetPathMap"), 0u);
            EXPECT_NE(second->error(), "");
            std::this_thread::sleep_until(markedBy + kBackOff + 100ms);
            auto third = open();
            EXPECT_EQ(third->error(), "");
            EXPECT_GE(requestsFor("GetItems"), 1u);
        } else {
            // Without a mark, the mended service is asked at once and the second store loads
            // without an error.
            EXPECT_GE(requestsFor("GetPathMap"), 1u);
            EXPECT_EQ(second->error(), "");
            EXPECT_GE(requestsFor("GetItems"), 1u);
        }
    }
}

TEST_F(IconFailures, ATricklingIconServerCostsOneBoundedWait) {
    server_.write("icons/txfstv/expandwhite.svg",
                  "<svg xmlns=\"http://www.w3.org/2000/svg\"><!--" + std::string(4000, 'x') +
                      "--></svg>");  // over three minutes at 20 bytes a second
    auto icons = open();
    // The store starts with the small-file bound. The test then tightens it so that the trickle is
    // cut off after about 1.5 s instead of the full bound.
    EXPECT_EQ(icons->dl.hdown.timeouts.total, kq::http::kSmallFileTimeouts.total);
    icons->dl.hdown.timeouts = kTight;
    fake_.setFault("icons", {.paceBytes = 1, .pacePause = 50ms});
    LogCapture log;

    auto start = std::chrono::steady_clock::now();
    ASSERT_NE(icons->GetIcon("expandwhite-svg"), nullptr);
    auto took = std::chrono::steady_clock::now() - start;
    // Worked bounds: took must be at least 1300 ms and less than 9500 ms. So the download waited
    // for the total bound, but only once.
    EXPECT_GE(took, kTight.total - 200ms);
    EXPECT_LT(took, kTight.total + 8s);
    EXPECT_EQ(icons->dl.lastFailure(), Kind::Timeout);
    const auto errors = log.find("txIcons", TxLogLevel::Error,
                                 "DownloadIcon = " + urlOf("expandwhite.svg") + ": timeout: ");
    ASSERT_EQ(errors.size(), 1u);
    // Builds "N s" from kIconServerBackOff in whole seconds, so the test matches the log's
    // back-off text whatever the constant is.
    const std::string backOff =
        std::to_string(
            std::chrono::duration_cast<std::chrono::seconds>(kq::ui::kIconServerBackOff).count()) +
        " s";
    EXPECT_NE(errors[0].text.find(host_ + " is not asked again for " + backOff), std::string::npos)
        << errors[0].text;

    // The next icon is not waited for.
    fake_.log().clear();
    start = std::chrono::steady_clock::now();
    ASSERT_NE(icons->GetIcon("collapsewhite-svg"), nullptr);
    took = std::chrono::steady_clock::now() - start;
    // The timeout marked the host, so the second icon returns at once without a GET, in less than
    // one total bound.
    EXPECT_LT(took, kTight.total);
    EXPECT_TRUE(iconGets(fake_).empty());
}

TEST_F(IconFailures, AStoppingProgramMarksNoHost) {
    auto icons = open();
    // Abandoning before GetIcon makes the download end as Cancelled. resumeAll runs before any
    // assertion, so a failed check cannot leave later tests abandoned.
    kq::http::abandonAll();
    txIcon* expand = icons->GetIcon("expandwhite-svg");
    kq::http::resumeAll();
    ASSERT_NE(expand, nullptr);
    EXPECT_FALSE(expand->DidDownload);
    EXPECT_EQ(icons->dl.lastFailure(), Kind::Cancelled);
    // A cancelled download says nothing about the host, so no mark may be left.
    EXPECT_FALSE(kq::ui::iconHostUnreachable(host_));
}

TEST_F(IconFailures, AMarkEndsWithTheBackOff) {
    using kq::ui::kIconServerBackOff;
    // Passing IconClock times explicitly lets each case check an exact offset without sleeping.
    const auto t0 = kq::ui::IconClock::now();
    // Both marks are made with mixed case and queried in lower case, so the lookups must ignore
    // case in the host.
    kq::ui::markIconHostUnreachable("Icons.Example.net", t0);
    kq::ui::markIconServiceUnreachable("https://Icons.Example.net/api", "refused", t0);
    struct Case {
        std::chrono::milliseconds after;
        bool unreachable;
    };
    const Case cases[] = {
        {0ms, true}, {kIconServerBackOff - 1ms, true}, {kIconServerBackOff, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after.count());
        EXPECT_EQ(kq::ui::iconHostUnreachable("icons.example.net", t0 + c.after), c.unreachable);
        EXPECT_EQ(kq::ui::iconServiceUnreachable("https://icons.example.net/api", t0 + c.after),
                  c.unreachable ? std::optional<std::string>("refused") : std::nullopt);
    }
}

}  // namespace
