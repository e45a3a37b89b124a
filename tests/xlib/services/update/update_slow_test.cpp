// The update thread against an update service that is slow rather than broken: a check held up
// by a trickle, a stall after the head or silence fails by its bound with an error logged, and
// the thread goes on checking; a stop while a call or the download is held up returns at once
// and leaves no work file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/wait_until.h"
#include "update_fixture.h"

namespace kq::updatetest {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Slow {
    const char* name;
    fakes::FileServiceFault fault;
};

// What holds a call up; the pace is that of a device on a bad day, not a broken one.
const std::vector<Slow>& slowKinds() {
    static const std::vector<Slow> kinds = {
        {"trickled a byte at a time", {.paceBytes = 1, .pacePause = 50ms}},
        {"stalled after its head", {.headPause = 60s}},
        {"never answered", {.delay = 60s}},
    };
    return kinds;
}

class SlowUpdateService : public UpdateTest {
protected:
    // A started thread on the real clock, with timed checks `interval` apart.
    txAppUpdate* startThread(kq::services::AppUpdateHost h, int interval) {
        h.clock = {};
        h.passWait = 20ms;
        h.shortestCheckInterval = std::chrono::milliseconds(interval);
        auto* thread = new txAppUpdate(std::move(h));
        thread->setServer(fake_.serviceUri());
        thread->setCheckInterval(interval);
        EXPECT_TRUE(thread->Start());
        return thread;
    }

    // Serves the thread's hand-overs until `done` holds, at most `bound`.
    template <class Pred>
    bool serveUntil(Pred&& done, std::chrono::milliseconds bound = 20s) {
        return waitUntil(std::forward<Pred>(done), bound, [this] {
            ui_.serve();
            std::this_thread::sleep_for(1ms);
        });
    }

    int errorsBeginning(const std::string& start) const {
        return static_cast<int>(log_.find("txAppUpdate", TxLogLevel::Error, start).size());
    }

    // Stops the thread as the program does, and answers how long that took.
    Clock::duration stop(txAppUpdate* thread) {
        const auto started = Clock::now();
        EXPECT_TRUE(kq::core::freeServing(thread, 10s));
        return Clock::now() - started;
    }
};

// Each check fails by the call's bound with the reason logged; the next check comes as usual,
// and once the service is quick again a check succeeds.
TEST_F(SlowUpdateService, ACheckHeldUpFailsByItsBoundAndTheThreadGoesOnChecking) {
    offer(kNewBuild, kRunningTime);  // the same build: a check that gets through is up to date
    for (const Slow& slow : slowKinds()) {
        SCOPED_TRACE(slow.name);
        log_.clear();
        fake_.clearFaults();
        fake_.setFault("GetFile", slow.fault);
        kq::services::AppUpdateHost h = host();
        h.callTimeouts = kq::http::kCallTimeouts;
        h.callTimeouts->total = 800ms;
        const std::size_t before = requestsFor("GetFile");
        txAppUpdate* thread = startThread(std::move(h), 100);

        ASSERT_TRUE(serveUntil([&] {
            return thread->CheckCount() >= 2 && errorsBeginning("AppUpdate: Could not getexe") >= 2;
        })) << thread->CheckCount();
        EXPECT_GE(requestsFor("GetFile") - before, 2u);
        EXPECT_GE(errorsBeginning("AppUpdate error GetFile: timeout: "), 2);
        EXPECT_EQ(thread->LastResult(), "Could not find app on server");
        EXPECT_EQ(thread->error().rfind("GetFile: timeout: ", 0), 0u) << thread->error();

        fake_.clearFaults();
        EXPECT_TRUE(serveUntil([&] { return thread->LastResult() == "Checked, Up to date"; }));
        EXPECT_LT(stop(thread), 2000ms);
        EXPECT_TRUE(restarts_.empty());
    }
}

// The program's own bounds: a stop does not wait for them.
TEST_F(SlowUpdateService, AStopDuringACheckHeldUpReturnsAtOnce) {
    for (const Slow& slow : slowKinds()) {
        SCOPED_TRACE(slow.name);
        fake_.clearFaults();
        fake_.setFault("GetFile", slow.fault);
        const std::size_t before = requestsFor("GetFile");
        txAppUpdate* thread = startThread(host(), 0);
        thread->RequestUpdate();
        ASSERT_TRUE(serveUntil([&] { return requestsFor("GetFile") > before; }));
        // Held up in the call now, with 15 s to go before its bound.
        serveUntil([] { return false; }, 200ms);
        EXPECT_EQ(thread->CheckCount(), 1);
        EXPECT_NE(thread->LastResult(), "Could not find app on server") << "the call ended early";

        EXPECT_LT(stop(thread), 2000ms);  // not abandoned, the call would run to its bound
        EXPECT_FALSE(fs::exists(program_ / "app.temp.dl"));
        EXPECT_EQ(fakes::readAll(exe()), kRunningBuild);
    }
}

// A new build held up on its way: the stop abandons the download and its work file goes.
TEST_F(SlowUpdateService, AStopDuringADownloadHeldUpReturnsAtOnceAndRemovesTheWorkFile) {
    const std::string bigBuild = kNewBuild + std::string(4000, '.');
    offer(bigBuild);
    const Slow kinds[] = {
        {"trickled a byte at a time", {.paceBytes = 1, .pacePause = 50ms}},
        {"stalled after its head", {.headPause = 60s}},
        {"stalled halfway", {.midPause = 60s}},
    };
    for (const Slow& slow : kinds) {
        SCOPED_TRACE(slow.name);
        fake_.clearFaults();
        fake_.setFault("DownloadFile", slow.fault);
        const std::size_t before = requestsFor("DownloadFile");
        txAppUpdate* thread = startThread(host(), 0);
        thread->RequestUpdate();
        const fs::path work = thread->DLTempFile();
        ASSERT_TRUE(serveUntil([&] { return requestsFor("DownloadFile") > before; }));
        ASSERT_TRUE(serveUntil([&] {
            std::error_code ec;
            return fs::exists(work, ec) &&
                   (slow.fault.headPause.count() > 0 || fs::file_size(work, ec) > 0);
        }));

        EXPECT_LT(stop(thread), 2000ms);  // not abandoned, the call would run to its bound
        EXPECT_FALSE(fs::exists(work)) << "the work file stays behind";
        EXPECT_EQ(fakes::readAll(exe()), kRunningBuild);
        EXPECT_FALSE(fs::exists(program_ / "app.temp.exe"));
        EXPECT_TRUE(restarts_.empty());
    }
}

}  // namespace
}  // namespace kq::updatetest
