// A device named by a host whose name server never answers: the look-up runs on libcurl's
// resolver thread, and a transfer that ends before the answer (its connect bound, the program's
// stop, its cancel flag) ends at once, leaving that thread to end on its own. Before, libcurl
// joined it and the caller waited as long as the name server did.
#include "fakes/silent_resolver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "abandon_suite.h"
#include "platform/http/abandon.h"
#include "platform/http/deadlines.h"
#include "platform/http/execute.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using kq::http::Request;
using kq::http::Result;
using kq::http::TransportFailure;
using Clock = std::chrono::steady_clock;

using SilentResolver = AbandonSuite;

enum class EndedBy { ConnectBound, Stop, CancelFlag };

struct Case {
    const char* name;
    EndedBy by;
    kq::http::Timeouts timeouts;
    // From the start of the request (the connect bound) or from the stop, with a wide margin
    // for a loaded machine; the name server holds the look-up for 10 s.
    std::chrono::milliseconds within;
    TransportFailure::Kind kind;
};

TEST_F(SilentResolver, ATransferEndsWithoutWaitingForTheLookUp) {
    const Case cases[] = {
        {"the device's connect bound", EndedBy::ConnectBound, kq::http::kDeviceTimeouts, 4500ms,
         TransportFailure::Kind::Timeout},
        {"the program's stop", EndedBy::Stop, kq::http::kCallTimeouts, 750ms,
         TransportFailure::Kind::Cancelled},
        {"the request's cancel flag", EndedBy::CancelFlag, kq::http::kDeviceTimeouts, 750ms,
         TransportFailure::Kind::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> cancel{false};
        Request request;
        request.url = "http://" + kq::fakes::silentHost("device") + ":4747/get";
        request.timeouts = c.timeouts;
        request.cancel = &cancel;
        const int before = kq::fakes::silentLookupsStarted();
        auto started = Clock::now();
        auto done = launch(request);
        if (c.by != EndedBy::ConnectBound) {
            ASSERT_TRUE(
                waitUntil([&] { return kq::fakes::silentLookupsStarted() > before; }, 5s, 5ms))
                << "the look-up began";
            started = Clock::now();
            if (c.by == EndedBy::Stop) kq::http::abandonAll();
            if (c.by == EndedBy::CancelFlag) cancel = true;
        }
        ASSERT_EQ(done.wait_for(30s), std::future_status::ready);
        const auto [result, ended] = done.get();
        EXPECT_LT(ended - started, c.within);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.failure.kind, c.kind) << result.failure.message;
        EXPECT_GE(kq::fakes::silentLookupsBlocked(), 1) << "the name server still holds it";
        kq::http::resumeAll();
    }
}

}  // namespace
