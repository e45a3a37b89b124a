// The time bounds of a transfer against peers that are slow rather than broken: a trickle, a
// head followed by silence, no answer at all. Each meets the bound meant for it, and a steady
// trickle is not taken for a stall. The rows run side by side, so the table takes as long as
// its longest row: the program's own device and call bounds, a few seconds each.
#include "platform/http/deadlines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "curl_suite.h"
#include "fakes/slow_peer.h"
#include "platform/http/execute.h"

namespace {

using namespace std::chrono_literals;
using kq::fakes::SlowMode;
using kq::fakes::SlowPeer;
using kq::http::Timeouts;
using kq::http::TransportFailure;
using Clock = std::chrono::steady_clock;

struct Row {
    const char* name;
    SlowMode mode;
    std::chrono::milliseconds pace{0};
    Timeouts timeouts{};
    bool ok = false;                     // the whole reply arrives
    std::chrono::milliseconds least{0};  // it takes at least this long
    std::chrono::milliseconds most{0};   // and ends within this (generous: a loaded machine)
    std::optional<long> status{};        // the status a failure reports
    std::size_t longLine = 0;  // the reply's head has a field line of this many bytes more
};

// 106 bytes of head and body: at 10 ms a byte about 1 s, at 100 ms over 10 s.
const kq::fakes::SlowReply kReply{.body = R"({"state":"0101"})"};

TEST(Deadlines, EachSlowPeerMeetsItsBound) {
    const std::vector<Row> rows = {
        // The limit is fifty times the pace: a busy machine's delay is not a stall.
        {.name = "a steady trickle outlasts the stall limit",
         .mode = SlowMode::Trickle,
         .pace = 10ms,
         .timeouts = {.total = 30s, .stall = 500ms},
         .ok = true,
         .least = 1000ms,
         .most = 20s},
        // No callback sees a header line before it is whole; its bytes move all the same.
        {.name = "a steady trickle of a long header line outlasts the stall limit",
         .mode = SlowMode::Trickle,
         .pace = 10ms,
         .timeouts = {.total = 30s, .stall = 500ms},
         .ok = true,
         .least = 2000ms,
         .most = 20s,
         .longLine = 100},
        {.name = "a trickle meets the total",
         .mode = SlowMode::Trickle,
         .pace = 50ms,
         .timeouts = {.total = 600ms, .stall = 400ms},
         .least = 550ms,
         .most = 3s},
        {.name = "a trickle under the low-speed rule",
         .mode = SlowMode::Trickle,
         .pace = 50ms,
         .timeouts = {.total = 30s, .lowSpeedTime = 1s, .lowSpeedBytesPerSecond = 1024},
         .least = 950ms,
         .most = 5s},
        {.name = "a stall after the head meets the stall limit",
         .mode = SlowMode::StallAfterHead,
         .timeouts = {.total = 30s, .stall = 400ms},
         .least = 350ms,
         .most = 3s,
         .status = 200},
        {.name = "a stall after the head meets the total",
         .mode = SlowMode::StallAfterHead,
         .timeouts = {.total = 600ms},
         .least = 550ms,
         .most = 3s,
         .status = 200},
        {.name = "silence meets the stall limit",
         .mode = SlowMode::Silent,
         .timeouts = {.total = 30s, .stall = 400ms},
         .least = 350ms,
         .most = 3s,
         .status = 0},
        {.name = "silence meets the total",
         .mode = SlowMode::Silent,
         .timeouts = {.total = 600ms},
         .least = 550ms,
         .most = 3s,
         .status = 0},
        // The program's own bounds.
        {.name = "a trickling device meets kDeviceTimeouts",
         .mode = SlowMode::Trickle,
         .pace = 100ms,
         .timeouts = kq::http::kDeviceTimeouts,
         .least = 4900ms,
         .most = 9s},
        {.name = "a silent device meets kDeviceTimeouts",
         .mode = SlowMode::Silent,
         .timeouts = kq::http::kDeviceTimeouts,
         .least = 4900ms,
         .most = 9s,
         .status = 0},
        {.name = "a call stalled after its head meets kCallTimeouts",
         .mode = SlowMode::StallAfterHead,
         .timeouts = kq::http::kCallTimeouts,
         .least = 4900ms,
         .most = 9s,
         .status = 200},
        {.name = "a download stalled after its head meets kDownloadTimeouts",
         .mode = SlowMode::StallAfterHead,
         .timeouts = kq::http::kDownloadTimeouts,
         .least = 4900ms,
         .most = 9s,
         .status = 200},
    };
    const kq::http::CurlGlobal curl;
    struct Run {
        std::unique_ptr<SlowPeer> peer;
        std::future<std::pair<kq::http::Result, Clock::duration>> outcome;
    };
    std::vector<Run> runs;
    for (const Row& row : rows) {
        Run run;
        kq::fakes::SlowReply reply = kReply;
        if (row.longLine > 0)
            reply.headers.emplace_back("X-Padding", std::string(row.longLine, 'p'));
        run.peer = std::make_unique<SlowPeer>(
            kq::fakes::SlowPeerOptions{.mode = row.mode, .pace = row.pace, .reply = reply});
        ASSERT_TRUE(run.peer->start()) << row.name;
        kq::http::Request request;
        request.url = run.peer->baseUrl() + "/get";
        request.http11 = true;
        request.timeouts = row.timeouts;
        run.outcome = std::async(std::launch::async, [request] {
            const auto started = Clock::now();
            kq::http::Result result = kq::http::execute(request);
            return std::make_pair(std::move(result), Clock::now() - started);
        });
        runs.push_back(std::move(run));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const auto [result, took] = runs[i].outcome.get();
        EXPECT_GE(took, row.least);
        EXPECT_LT(took, row.most);
        if (row.ok) {
            ASSERT_TRUE(result.ok()) << result.failure.message;
            EXPECT_EQ(result.response->body, kReply.body);
            continue;
        }
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.failure.kind, TransportFailure::Kind::Timeout) << result.failure.message;
        if (row.status) {
            EXPECT_EQ(result.failure.status, *row.status);
        }
        // The client gave up; the peer saw it go.
        EXPECT_TRUE(runs[i].peer->endings().waitFor("client left", 5s));
    }
}

}  // namespace
