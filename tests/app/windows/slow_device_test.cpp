// The main window against a device that answers slowly, with the wait hook the start-up
// installs: while a click waits for the device, the UI thread keeps running its timers, the
// workers' hand-overs and its paints, but holds user input back until the wait is over.
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/http/abandon.h"
#include "tests/app/windows/window_fixture.h"
#include "xlib/core/ui_handover.h"
#include "xlib/core/ui_wait.h"
#include "xlib/ui/update/txappupdateui.h"

#if KQ_HAVE_QPA
#include <qpa/qwindowsysteminterface.h>
#endif

using namespace std::chrono_literals;

namespace {

// Each device reply comes this late: long enough for many 20 ms ticks, short enough for a
// quick test.
constexpr auto kDeviceDelay = 1500ms;

class SlowDeviceTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        kq::http::setWaitHook(kq::core::serveUiWhileWaiting);  // as the start-up does
    }
    void TearDown() override {
        device.setDelay(0ms);
        WindowTest::TearDown();
        kq::http::setWaitHook(nullptr);
        delete AUI;  // made by the window's first show
        AUI = nullptr;
    }

    // The middle of a widget of the switch area in the window's own coordinates: the area is
    // shown through a graphics view.
    QPointF WindowPointOf(QWidget& w) const {
        const QPointF inRs = w.mapTo(window->rs, QPointF(w.width() / 2.0, w.height() / 2.0));
        const QPoint inView = window->rsView->mapFromScene(window->rsProxy->mapToScene(inRs));
        return QPointF(window->rsView->viewport()->mapTo(window.get(), inView));
    }
};

// Counts the paints the window gets.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

TEST_F(SlowDeviceTest, TimersHandOversAndPaintsRunWhileAClickWaitsButASecondClickWaitsItsTurn) {
#if !KQ_HAVE_QPA
    GTEST_SKIP() << "needs Qt's qpa header (Debian: qt6-base-private-dev) to post input";
#else
    CFG->setEnablePolling(false);  // no poll holds the device's lock: only the toggle waits
    window->show();
    ASSERT_TRUE(PumpUntil([&] { return window->buttons.size() == 4; }));
    tSWB& unit3 = *window->buttons[2];
    device.setDelay(kDeviceDelay);

    bool waiting = false;  // the click's handler runs; UI thread only, like all below
    int ticks = 0, ticksInWait = 0;
    PaintCounter painted;
    window->installEventFilter(&painted);
    int paintsInWait = 0;
    bool secondClickPosted = false;
    std::size_t togglesWhenPosted = 0;
    QTimer tick;
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        window->update();
        if (!waiting) return;
        ++ticksInWait;
        // Once the first toggle is at the device, a second click on the same position arrives
        // the way the window system delivers input.
        if (!secondClickPosted && Count("/toggle?3") == 1) {
            const QPointF at = WindowPointOf(*unit3.b2);
            QWindow* w = window->windowHandle();
            using Wsi = QWindowSystemInterface;
            Wsi::handleMouseEvent<Wsi::AsynchronousDelivery>(w, at, w->mapToGlobal(at),
                                                             Qt::LeftButton, Qt::LeftButton,
                                                             QEvent::MouseButtonPress);
            Wsi::handleMouseEvent<Wsi::AsynchronousDelivery>(w, at, w->mapToGlobal(at),
                                                             Qt::NoButton, Qt::LeftButton,
                                                             QEvent::MouseButtonRelease);
            secondClickPosted = true;
            togglesWhenPosted = Count("/toggle?3");
        }
    });
    tick.start();

    // A worker hands two calls over while the toggle is at the device: one it waits for, one
    // it only posts.
    bool calledInWait = false, postedInWait = false;
    std::atomic<kq::core::HandoverResult> called{kq::core::HandoverResult::Dropped};
    std::thread worker([&] {
        if (!device.log().waitFor("/toggle?3", 5s)) return;
        kq::core::postToUi([&] { postedInWait = waiting; });
        called = kq::core::callOnUi([&] { calledInWait = waiting; });
    });

    const int paintsBefore = painted.paints;
    const auto start = std::chrono::steady_clock::now();
    waiting = true;
    Click(*unit3.b2);
    waiting = false;
    const auto waited = std::chrono::steady_clock::now() - start;
    paintsInWait = painted.paints - paintsBefore;
    worker.join();

    ASSERT_GE(waited, kDeviceDelay - 100ms) << "the click did not wait for the device";
    EXPECT_EQ(device.state(), "0111");
    // 75 ticks fit in the wait; an idle UI thread misses few of them, one that only waits all.
    EXPECT_GE(ticksInWait, 20);
    EXPECT_GE(paintsInWait, 5);
    EXPECT_EQ(called.load(), kq::core::HandoverResult::Ran);
    EXPECT_TRUE(calledInWait);
    EXPECT_TRUE(postedInWait);

    // The second click came during the wait and started nothing then: the device saw one toggle.
    ASSERT_TRUE(secondClickPosted);
    EXPECT_EQ(togglesWhenPosted, 1u);
    EXPECT_EQ(Count("/toggle?3"), 1u);
    // It is held, not lost: once the first toggle is over it sends the second.
    ASSERT_TRUE(PumpUntil([&] { return Count("/toggle?3") == 2; }, 10s));
    EXPECT_TRUE(PumpUntil([&] { return device.state() == "0101"; }, 5s));
    window->removeEventFilter(&painted);
#endif
}

// The state a poll brings while a click waits for the device's lock can rebuild every switch
// button, the clicked one included, under its own click handler: that button is hidden at once
// and freed only once the wait is over.
TEST_F(SlowDeviceTest, AButtonRebuiltWhileItsClickWaitsIsFreedAfterTheWait) {
    Start();  // polling every 500 ms
    ASSERT_TRUE(PumpUntil([&] { return window->buttons.size() == 4; }));
    device.setDelay(kDeviceDelay);
    device.setState("010");  // the next poll brings three units
    const std::size_t gets = Count("/get");
    ASSERT_TRUE(PumpUntil([&] { return Count("/get") > gets; }));  // that poll holds the lock

    QPointer<tSWB> clicked = window->buttons[0].get();
    QPointer<tImageControl> picture = clicked->img;
    bool waiting = false;
    bool rebuiltInWait = false, keptAndHiddenInWait = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!waiting || rebuiltInWait || window->buttons.size() != 3) return;
        rebuiltInWait = true;
        keptAndHiddenInWait = clicked && picture && picture->isHidden();
    });
    watch.start();

    waiting = true;
    Click(*clicked->b1);  // waits for the poll, then for its own toggle
    waiting = false;

    EXPECT_TRUE(rebuiltInWait);
    EXPECT_TRUE(keptAndHiddenInWait);
    EXPECT_EQ(Count("/toggle?1"), 1u);
    EXPECT_TRUE(PumpUntil([&] { return clicked.isNull() && picture.isNull(); }));
    EXPECT_EQ(window->buttons.size(), 3u);
    for (const auto& b : window->buttons) EXPECT_TRUE(b->img->isVisibleTo(window->rs));
}

// A device that comes up while the UI thread reads the state itself (polling off): the
// poller's "connected" is served inside that read's wait, whose request holds the poller's
// lock. The read it asks for comes once the wait is over; asked for at once, it would wait for
// that lock for ever.
TEST_F(SlowDeviceTest, ADeviceThatComesUpDuringAReloadIsReadOnceTheReloadIsOver) {
    CFG->setEnablePolling(false);
    device.stop();
    Start();
    ASSERT_EQ(window->lbTitle->getxText(), "Not connected");
    device.setDelay(kDeviceDelay);
    ASSERT_TRUE(device.restart());
    ASSERT_TRUE(PumpUntil([&] { return Count("/csinfo") == 1; }, 10s));  // the poller's next try

    // A hang is reported, not waited out.
    std::atomic<bool> back{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 200 && !back; ++i) std::this_thread::sleep_for(100ms);
        if (back) return;
        std::fprintf(stderr, "the reload did not come back within 20 s\n");
        std::_Exit(1);
    });
    window->bUpdateClick();  // the reload button: waits for the identity try, then for its read
    back = true;
    watchdog.join();

    EXPECT_EQ(window->lbTitle->getxText(), "KQZ fake switch (02:00:00:00:4b:5a)");
    EXPECT_EQ(Count("/get"), 1u);
    device.setDelay(0ms);
    EXPECT_TRUE(PumpUntil([&] { return Count("/get") == 2 && window->buttons.size() == 4; }));
}
