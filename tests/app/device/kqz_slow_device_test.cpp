// The device poller against a device that is slow rather than broken: a poll held up by a
// trickle, a stall after the head or silence fails by the request bound with the error logged
// and handed over, and the poller goes on polling; a toggle fails the same way, or waits for a
// poll held up and then gets its turn; freeing the poller abandons a held-up poll at once.
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "fakes/slow_peer.h"
#include "platform/http/deadlines.h"

using kq::fakes::SlowMode;
using kq::fakes::SlowPeer;
using kq::log::LogRecord;
using Clock = std::chrono::steady_clock;

namespace {

using namespace std::chrono_literals;

struct SlowCase {
    const char* name;
    SlowMode mode;
    std::string error;  // Error after the failure: the status of a head that came, else "0"
};

// At 100 ms a byte even the status line takes 1.7 s; a stall sends the head, so its status.
const SlowCase kSlowCases[] = {
    {"trickled a byte at a time", SlowMode::Trickle, "0"},
    {"stalled after the head", SlowMode::StallAfterHead, "200"},
    {"never answered", SlowMode::Silent, "0"},
};

class SlowDevice : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(peer.start());
        settings.setport(peer.port());  // the slow peer is the device now
    }

    // Serves the poller's hand-overs until `done` holds, at most `bound`.
    template <class Pred>
    bool serveUntil(Pred&& done, std::chrono::milliseconds bound = 20s) {
        return waitUntil(std::forward<Pred>(done), bound, [this] {
            service.serve();
            std::this_thread::sleep_for(1ms);
        });
    }

    // The poller's error records for requests of `path`, timed out.
    std::size_t timeoutsLogged(const std::string& path) const {
        return capture
            .find("tKQZ", TxLogLevel::Error,
                  "ExecRequest = " + peer.baseUrl() + "/" + path + " timeout: ")
            .size();
    }

    SlowPeer peer{
        {.pace = 100ms, .reply = {.headers = {{"Content-Type", "text/plain"}}, .body = "0101"}}};
};

TEST_F(SlowDevice, AHeldUpPollFailsByItsBoundWithTheErrorLoggedAndPollingGoesOn) {
    for (const SlowCase& c : kSlowCases) {
        SCOPED_TRACE(c.name);
        peer.setMode(c.mode);
        peer.setPace(100ms);
        peer.log().clear();
        capture.clear();
        {
            std::lock_guard lock(mutex);
            changes.clear();
            errors.clear();
        }
        settings.setPollMS(1000);
        tKQZ* p = makePoller();
        p->setSleepStep(5ms);
        p->http().clientTotalTimeout = 700ms;
        p->Start();

        // Two polls held up and failed, each handed over; the log has the first of the run.
        ASSERT_TRUE(serveUntil([&] { return errorsSeen().size() >= 2; }));
        EXPECT_EQ(errorsSeen()[0], c.error);
        EXPECT_EQ(timeoutsLogged("get"), 1u);
        EXPECT_GE(peer.log().size(), 2u);
        EXPECT_TRUE(changesSeen().empty());

        // The device is quick again: the next poll shows its state.
        peer.setMode(SlowMode::Trickle);
        peer.setPace(0ms);
        ASSERT_TRUE(serveUntil([&] { return !changesSeen().empty(); }));
        EXPECT_EQ(changesSeen(), std::vector<std::string>{"0101"});
        EXPECT_TRUE(kq::core::freeServing(poller, 10s));
        poller = nullptr;
    }
}

// Without a bound of its own the poller's request has the device's: 5 s, however the device
// trickles.
TEST_F(SlowDevice, APollMeetsTheDevicesBound) {
    settings.setPollMS(60000);
    tKQZ* p = makePoller();
    EXPECT_EQ(p->http().clientTotalTimeout, kq::http::kDeviceTimeouts.total);
    p->Start();
    ASSERT_TRUE(peer.log().waitFor("GET /get", 5s));
    const auto asked = Clock::now();
    ASSERT_TRUE(serveUntil([&] { return !errorsSeen().empty(); }));
    const auto took = Clock::now() - asked;
    EXPECT_GE(took, kq::http::kDeviceTimeouts.total - 100ms);
    EXPECT_LT(took, kq::http::kDeviceTimeouts.total + 4s);
    EXPECT_EQ(timeoutsLogged("get"), 1u);
    EXPECT_EQ(p->Error(), "200") << "in 5 s the status line came, not the whole head";
}

TEST_F(SlowDevice, AToggleOnTheUiThreadFailsByItsBound) {
    for (const SlowCase& c : kSlowCases) {
        SCOPED_TRACE(c.name);
        peer.setMode(c.mode);
        capture.clear();
        tKQZ* p = makePoller();  // never started: the toggle is the UI thread's
        p->http().clientTotalTimeout = 700ms;
        const std::size_t handed = errorsSeen().size();
        const auto started = Clock::now();
        EXPECT_EQ(p->Toggle("2"), "");
        const auto took = Clock::now() - started;
        EXPECT_GE(took, 650ms);
        EXPECT_LT(took, 4s);
        EXPECT_EQ(p->Error().toStdString(), c.error);
        EXPECT_EQ(errorsSeen().size(), handed + 1) << "onError ran on this, the UI thread";
        EXPECT_EQ(timeoutsLogged("toggle?2"), 1u);
        EXPECT_TRUE(kq::core::freeServing(poller, 10s));
        poller = nullptr;
    }
}

// A toggle waits for the poll in flight, which the device holds up until its bound, and then
// sends its own: twice the bound at most, as the device's bounds promise.
TEST_F(SlowDevice, AToggleWaitsForAHeldUpPollAndThenGetsItsTurn) {
    peer.setMode(SlowMode::Silent);
    settings.setPollMS(60000);
    tKQZ* p = makePoller();
    p->http().clientTotalTimeout = 800ms;
    p->Start();
    ASSERT_TRUE(peer.log().waitFor("GET /get", 5s));
    peer.setMode(SlowMode::Trickle);  // the toggle's own reply comes, trickled
    peer.setPace(5ms);
    peer.setReply({.headers = {{"Content-Type", "text/plain"}}, .body = "0001"});
    const auto started = Clock::now();
    std::future<QString> toggle = std::async(std::launch::async, [p] { return p->Toggle("2"); });
    ASSERT_TRUE(serveUntil([&] { return toggle.wait_for(0ms) == std::future_status::ready; }, 10s));
    const auto took = Clock::now() - started;
    EXPECT_EQ(toggle.get(), "0001");
    EXPECT_LT(took, 2 * 800ms + 3s);
    EXPECT_EQ(peer.log().entries(), (std::vector<std::string>{"GET /get", "GET /toggle?2"}));
    EXPECT_EQ(timeoutsLogged("get"), 1u) << "the poll failed by its bound";
}

TEST_F(SlowDevice, FreeingAbandonsAPollHeldUpBySlowDevice) {
    for (const SlowCase& c : kSlowCases) {
        SCOPED_TRACE(c.name);
        peer.setMode(c.mode);
        peer.log().clear();
        settings.setPollMS(60000);
        tKQZ* p = makePoller();  // with the device's own 5 s bound
        p->Start();
        ASSERT_TRUE(peer.log().waitFor("GET /get", 5s));
        const auto started = Clock::now();
        EXPECT_TRUE(kq::core::freeServing(p, 5s));
        poller = nullptr;
        EXPECT_LT(Clock::now() - started, 2000ms) << "a poll not abandoned takes its 5 s bound";
        EXPECT_TRUE(errorsSeen().empty()) << "stopping is not the device's failure";
        EXPECT_EQ(timeoutsLogged("get"), 0u);
    }
}

}  // namespace
