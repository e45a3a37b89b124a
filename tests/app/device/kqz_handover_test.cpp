// Stopping a poller while it is blocked handing a new state to the UI thread.
#include <atomic>
#include <chrono>

#include "device_fixture.h"

namespace {

using namespace std::chrono_literals;

class PollerHandover : public DeviceTest {
protected:
    // A started poller, caught in the hand-over of its first state: the UI thread (this one)
    // has not served it yet.
    void startBlockedInHandover() {
        settings.setPollMS(60000);
        tKQZ* p = TXLoopThread::create<tKQZ>(&settings);
        p->onChanged = [this](const QString& state) {
            ++delivered;
            deliveredState = state;
        };
        p->Start();
        started = p;
        ASSERT_TRUE(waitUntil([&] { return service.pending() == 1; }));
    }

    tKQZ* started = nullptr;
    std::atomic<int> delivered{0};
    QString deliveredState;  // written and read on this thread only
};

TEST_F(PollerHandover, StopWhileHandingOverDeliversTheStateOnceAndEnds) {
    startBlockedInHandover();
    EXPECT_EQ(delivered, 0);
    EXPECT_TRUE(kq::core::freeServing(started, 10s));
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(deliveredState, "0101");
    EXPECT_EQ(service.pending(), 0u);
    EXPECT_EQ(device.log().entries(), std::vector<std::string>{"/get"});
}

TEST_F(PollerHandover, AfterTheServiceClosesAPendingHandoverIsDroppedAndTheThreadEnds) {
    startBlockedInHandover();
    service.close();
    ASSERT_TRUE(waitUntil([&] { return started->LastState() == "0101"; }))
        << "the poller goes on once its hand-over is dropped";
    EXPECT_TRUE(kq::core::freeServing(started, 10s));
    EXPECT_EQ(delivered, 0);
}

}  // namespace
