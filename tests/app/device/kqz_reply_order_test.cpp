// A poll and a manual reload with state replies in hand at once: what follows each request runs
// without the request lock, so the later reply may be applied first. The state must never go
// back to the older reply, and one change must fire one onChanged.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "device_fixture.h"

namespace {

using namespace std::chrono_literals;

// A one-shot gate with bounded waits.
class Latch {
public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    bool wait(std::chrono::milliseconds bound = 5s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Holds the first state reply between its arrival and its application until released.
class HeldPoller : public tKQZ {
public:
    using tKQZ::tKQZ;

    Latch arrived;
    Latch release;
    QString heldReply;  // written before `arrived` opens

protected:
    void beforeApply(const QString& reply) override {
        if (held_.exchange(true)) return;
        heldReply = reply;
        arrived.open();
        release.wait();
    }

private:
    std::atomic<bool> held_{false};
};

class ReplyOrder : public DeviceTest {
protected:
    // DoGet on a second thread (the poll); its result once it has returned.
    void startPoll() {
        worker = std::thread([this] {
            pollReply = poller->DoGet();
            pollDone = true;
        });
    }
    // Serves the UI hand-overs until the poll has returned, then joins it.
    void finishPoll() {
        EXPECT_TRUE(waitUntil([&] {
            service.serve();
            return pollDone.load();
        }));
        worker.join();
    }

    std::thread worker;
    std::atomic<bool> pollDone{false};
    QString pollReply;  // written by the worker before pollDone
};

TEST_F(ReplyOrder, AnOlderReplyAppliedAfterANewerOneIsDropped) {
    HeldPoller* held = makePoller<HeldPoller>();
    device.setState("0000");
    startPoll();  // reply A arrives first...
    ASSERT_TRUE(held->arrived.wait());
    EXPECT_EQ(held->heldReply, "0000");
    device.setState("1111");
    EXPECT_EQ(poller->DoGet(), "1111");  // ...reply B second, applied while A is held
    held->release.open();
    finishPoll();

    EXPECT_EQ(pollReply, "0000") << "the request itself succeeded";
    EXPECT_EQ(device.log().entries(), (std::vector<std::string>{"/get", "/get"}));
    EXPECT_EQ(changesSeen(), std::vector<std::string>{"1111"});
    EXPECT_EQ(poller->LastState(), "1111");
    EXPECT_EQ(positions(), (std::vector<int>{2, 2, 2, 2}));
    EXPECT_TRUE(errorsSeen().empty());
}

// The poll is caught handing its change to the UI thread while the UI reloads the same state.
TEST_F(ReplyOrder, OneStateFiresOneChangeAcrossAPollAndAReload) {
    makePoller();
    device.setState("1111");
    startPoll();
    ASSERT_TRUE(waitUntil([&] { return service.pending() == 1; }));
    EXPECT_EQ(poller->DoGet(), "1111");
    finishPoll();

    EXPECT_EQ(changesSeen(), std::vector<std::string>{"1111"});
    EXPECT_EQ(poller->LastState(), "1111");
}

// The poll's change is still waiting for the UI thread when the UI applies a newer state: the
// older change must not be shown after the newer one.
TEST_F(ReplyOrder, AStaleChangeWaitingForTheUiIsNotShownAfterANewerOne) {
    makePoller();
    device.setState("0000");
    startPoll();
    ASSERT_TRUE(waitUntil([&] { return service.pending() == 1; }));
    device.setState("1111");
    EXPECT_EQ(poller->DoGet(), "1111");
    finishPoll();

    EXPECT_EQ(pollReply, "0000");
    EXPECT_EQ(changesSeen(), std::vector<std::string>{"1111"});
    EXPECT_EQ(poller->LastState(), "1111");
    EXPECT_EQ(positions(), (std::vector<int>{2, 2, 2, 2}));

    device.setState("0000");
    EXPECT_EQ(poller->DoGet(), "0000");
    EXPECT_EQ(changesSeen(), (std::vector<std::string>{"1111", "0000"}))
        << "a later change back is a change";
}

}  // namespace
