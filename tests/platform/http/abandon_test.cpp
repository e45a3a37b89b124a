// The program's stop for the HTTP layer against peers that are slow rather than broken: whatever
// keeps a transfer waiting and whatever its bounds, abandonAll ends it as Cancelled within a
// fraction of a second, and transfers started later end before they send until resumeAll.
#include "platform/http/abandon.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>

#include "abandon_suite.h"
#include "fakes/slow_peer.h"
#include "platform/http/deadlines.h"
#include "platform/http/execute.h"

namespace {

using namespace std::chrono_literals;
using kq::fakes::SlowMode;
using kq::fakes::SlowPeer;
using kq::http::Request;
using kq::http::Result;
using kq::http::TransportFailure;
using Clock = std::chrono::steady_clock;

using Abandon = AbandonSuite;

struct Held {
    const char* name;
    SlowMode mode;
    kq::http::Timeouts timeouts;
    bool toSink = false;  // the body goes to a sink
};

TEST_F(Abandon, ATransferInFlightEndsAsCancelledAtOnce) {
    const Held cases[] = {
        {"a trickle, with a call's bounds", SlowMode::Trickle, kq::http::kCallTimeouts},
        {"a stall after the head, with a download's bounds, to a sink", SlowMode::StallAfterHead,
         kq::http::kDownloadTimeouts, true},
        {"silence, with the device's bounds (no stall watch)", SlowMode::Silent,
         kq::http::kDeviceTimeouts},
        {"silence, without any bound", SlowMode::Silent, {}},
    };
    for (const Held& c : cases) {
        SCOPED_TRACE(c.name);
        SlowPeer peer({.mode = c.mode, .pace = 100ms});
        ASSERT_TRUE(peer.start());
        Request request;
        request.url = peer.baseUrl() + "/held";
        request.timeouts = c.timeouts;
        std::string sunk;
        if (c.toSink) {
            request.bodySink = [&sunk](std::string_view piece) {
                sunk.append(piece);
                return true;
            };
        }
        auto held = launch(request);
        ASSERT_TRUE(peer.log().waitFor("GET /held", 5s));
        ASSERT_EQ(held.wait_for(150ms), std::future_status::timeout) << "the peer holds it";

        const auto stopped = Clock::now();
        kq::http::abandonAll();
        ASSERT_EQ(held.wait_for(10s), std::future_status::ready);
        const auto [result, ended] = held.get();
        // A wake step is 50 ms; left to its bounds, each transfer would last 5 s or more.
        EXPECT_LT(ended - stopped, 2s);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.failure.kind, TransportFailure::Kind::Cancelled) << result.failure.message;
        EXPECT_EQ(sunk, "");
        EXPECT_TRUE(peer.endings().waitFor("client left", 5s)) << "the connection went";
        kq::http::resumeAll();
    }
}

TEST_F(Abandon, LaterTransfersEndBeforeTheySendUntilResumeAll) {
    SlowPeer peer({.mode = SlowMode::Trickle, .pace = 0ms, .reply = {.body = "[1,2]"}});
    ASSERT_TRUE(peer.start());
    Request request;
    request.method = "POST";
    request.url = peer.baseUrl() + "/later";
    request.body = "{}";
    request.timeouts = kq::http::kCallTimeouts;

    kq::http::abandonAll();
    EXPECT_TRUE(kq::http::abandoningAll());
    for (int i = 0; i < 3; ++i) {
        const Result result = kq::http::execute(request);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.failure.kind, TransportFailure::Kind::Cancelled);
        EXPECT_EQ(result.failure.message, "cancelled before sending");
    }
    EXPECT_EQ(peer.log().size(), 0u) << "nothing reached the peer";

    kq::http::resumeAll();
    EXPECT_FALSE(kq::http::abandoningAll());
    const Result result = kq::http::execute(request);
    ASSERT_TRUE(result.ok()) << result.failure.message;
    EXPECT_EQ(result.response->body, "[1,2]");
    EXPECT_EQ(peer.log().entries(), std::vector<std::string>{"POST /later"});
}

}  // namespace
