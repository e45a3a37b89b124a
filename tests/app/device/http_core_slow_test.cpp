// The HTTP core's requests against a device that is slow rather than broken: every verb ends by
// its total bound, raising the time-out with the status of any head that came, and a file
// download held up keeps the old file. The rows run side by side, so the table takes as long as
// its longest row: the device's own 5 s bound.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/device/http_core.h"
#include "fakes/slow_peer.h"
#include "platform/http/curl_suite.h"
#include "platform/http/deadlines.h"

using kq::device::EHttpFailure;
using kq::fakes::SlowMode;
using kq::fakes::SlowPeer;
using Clock = std::chrono::steady_clock;

namespace {

using namespace std::chrono_literals;

enum class Verb { Get, Post, Put, PostQS };

struct Row {
    const char* name;
    Verb verb;
    SlowMode mode;
    std::chrono::milliseconds total;  // the core's clientTotalTimeout; 0: its own
    int rCode;  // the status of the head (or status line) that came, 0 when none; -1: unchecked
    std::chrono::milliseconds least;
    std::chrono::milliseconds most;
};

struct Outcome {
    std::string error;  // what EHttpFailure said; empty when nothing was raised
    int raisedCode = -1;
    int rCode = -1;
    Clock::duration took{};
};

class HttpCoreSlow : public CurlSuite {};

TEST_F(HttpCoreSlow, EveryVerbEndsByItsTotalBound) {
    const std::vector<Row> rows = {
        {"a get trickled a byte at a time", Verb::Get, SlowMode::Trickle, 700ms, 0, 650ms, 4s},
        {"a get stalled after the head", Verb::Get, SlowMode::StallAfterHead, 700ms, 200, 650ms,
         4s},
        {"a get never answered", Verb::Get, SlowMode::Silent, 700ms, 0, 650ms, 4s},
        {"a post trickled", Verb::Post, SlowMode::Trickle, 700ms, -1, 650ms, 4s},
        {"a put stalled after the head", Verb::Put, SlowMode::StallAfterHead, 700ms, -1, 650ms, 4s},
        {"a form post never answered", Verb::PostQS, SlowMode::Silent, 700ms, -1, 650ms, 4s},
        // The device's own bound, which a trickle cannot stretch; in 5 s the trickle has sent
        // its status line, though not the whole head.
        {"a get trickled, by the device's bound", Verb::Get, SlowMode::Trickle, 0ms, 200, 4900ms,
         9s},
        {"a get never answered, by the device's bound", Verb::Get, SlowMode::Silent, 0ms, 0, 4900ms,
         9s},
    };
    EXPECT_EQ(tHTTPCore::kTotalTimeout, kq::http::kDeviceTimeouts.total);
    std::vector<std::unique_ptr<SlowPeer>> peers;
    std::vector<std::future<Outcome>> outcomes;
    for (const Row& row : rows) {
        peers.push_back(std::make_unique<SlowPeer>(kq::fakes::SlowPeerOptions{
            .mode = row.mode, .pace = 100ms, .reply = {.body = "0101"}}));
        ASSERT_TRUE(peers.back()->start());
        const QString url = QString::fromStdString(peers.back()->baseUrl() + "/get");
        outcomes.push_back(std::async(std::launch::async, [row, url] {
            tHTTPCore core("slow");
            if (row.total.count() > 0) core.clientTotalTimeout = row.total;
            THttpRequest request;
            request.setURL(url);
            request.setPostData(R"({"unit":2})");
            request.QueryItems = {"unit=2"};
            Outcome outcome;
            const auto started = Clock::now();
            try {
                switch (row.verb) {
                    case Verb::Get:
                        core.RequestGet(request);
                        break;
                    case Verb::Post:
                        core.RequestPost(request);
                        break;
                    case Verb::Put:
                        core.RequestPut(request, "token");
                        break;
                    case Verb::PostQS:
                        core.RequestPostQS(request);
                        break;
                }
            } catch (const EHttpFailure& e) {
                outcome.error = e.what();
                outcome.raisedCode = e.rCode();
            }
            outcome.took = Clock::now() - started;
            outcome.rCode = request.rCode();
            return outcome;
        }));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const Outcome outcome = outcomes[i].get();
        EXPECT_EQ(outcome.error.rfind("timeout: ", 0), 0u) << outcome.error;
        EXPECT_GE(outcome.took, row.least);
        EXPECT_LT(outcome.took, row.most);
        if (row.rCode >= 0) {
            EXPECT_EQ(outcome.raisedCode, row.rCode);
            EXPECT_EQ(outcome.rCode, row.rCode) << "a get keeps the status of the head";
        }
    }
}

// A download held up after its head fails by the stall limit of kDownloadTimeouts and keeps the
// old file.
TEST_F(HttpCoreSlow, AFileHeldUpAfterItsHeadKeepsTheOldOne) {
    SlowPeer peer({.mode = SlowMode::StallAfterHead, .reply = {.body = R"({"new":true})"}});
    ASSERT_TRUE(peer.start());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("saved.json");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(R"({"old":true})");
    }
    tHTTPCore core("slow");
    const auto started = Clock::now();
    EXPECT_THROW(core.getfile(QString::fromStdString(peer.baseUrl() + "/file"), target),
                 EHttpFailure);
    const auto took = Clock::now() - started;
    EXPECT_GE(took, kq::http::kDownloadTimeouts.stall - 100ms);
    EXPECT_LT(took, kq::http::kDownloadTimeouts.stall + 4s);
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), R"({"old":true})");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"saved.json"});
}

}  // namespace
