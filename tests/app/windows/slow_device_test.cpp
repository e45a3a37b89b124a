// The main window against a device that answers slowly and a device named by a host whose name
// server never answers: every exchange runs on the poller's threads, so a handler returns at
// once, the UI thread's timer keeps its rate while the device takes its time, input reaches the
// window at once, and a unit with a toggle in flight is busy and ignores a second click.
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <functional>

#include "fakes/silent_resolver.h"
#include "tests/app/windows/window_fixture.h"
#include "xlib/ui/update/txappupdateui.h"

#if KQ_HAVE_QPA
#include <qpa/qwindowsysteminterface.h>
#endif

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Each device reply comes this late: long enough for many 20 ms ticks, short enough for a
// quick test.
constexpr auto kDeviceDelay = 1500ms;
// A handler that only asks returns within this, however slow the peer (a wide margin: the
// machine is loaded and the sanitizers slow every call).
constexpr auto kHandlerBound = 400ms;
constexpr auto kTick = 20ms;

class SlowDeviceTest : public WindowTest {
protected:
    void TearDown() override {
        device.setDelay(0ms);
        WindowTest::TearDown();
        delete AUI;  // made by the window's first show
        AUI = nullptr;
    }

    // What a wait looked like from the UI thread: how long `act` held it, how long until `done`
    // held, and how many ticks of a 20 ms timer ran meanwhile.
    struct Wait {
        Clock::duration handler{};
        Clock::duration whole{};
        int ticks = 0;
        bool done = false;
    };

    Wait Measure(const std::function<void()>& act, const std::function<bool()>& done) {
        Wait w;
        QTimer tick;
        tick.setInterval(kTick);
        QObject::connect(&tick, &QTimer::timeout, [&] { ++w.ticks; });
        tick.start();
        const auto t0 = Clock::now();
        act();
        w.handler = Clock::now() - t0;
        w.done = PumpUntil(done, 15s);
        w.whole = Clock::now() - t0;
        return w;
    }

    // The timer ran at its rate: at least a third of the ticks that fit, which a UI thread that
    // only waits never reaches.
    static void ExpectTimerKeptItsRate(const Wait& w) {
        EXPECT_LT(w.handler, kHandlerBound);
        EXPECT_GE(w.ticks, int(w.whole / kTick) / 3)
            << w.ticks << " ticks in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(w.whole).count() << " ms";
    }

    // The mean brightness (0..1) of the window's picture where the widget of the switch area
    // is, drawn as the window draws it.
    double Brightness(QWidget& w) {
        const QImage picture = window->grab().toImage();
        const QPointF middle = WindowPointOf(w);
        const QRect area(int(middle.x() - w.width() / 2.0), int(middle.y() - w.height() / 2.0),
                         w.width(), w.height());
        double sum = 0;
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                if (!picture.rect().contains(x, y)) continue;
                sum += qGray(picture.pixel(x, y)) / 255.0;
                ++n;
            }
        return n ? sum / n : 0;
    }

    // The middle of a widget of the switch area in the window's own coordinates: the area is
    // shown through a graphics view.
    QPointF WindowPointOf(QWidget& w) const {
        const QPointF inRs = w.mapTo(window->rs, QPointF(w.width() / 2.0, w.height() / 2.0));
        const QPoint inView = window->rsView->mapFromScene(window->rsProxy->mapToScene(inRs));
        return QPointF(window->rsView->viewport()->mapTo(window.get(), inView));
    }
};

const QString kTitle = QStringLiteral("KQZ fake switch (02:00:00:00:4b:5a)");

}  // namespace

TEST_F(SlowDeviceTest, EveryWaitForTheDeviceLeavesTheUiThreadFree) {
    struct Case {
        const char* name;
        bool polling;
        std::function<void()> act;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"the identity at start", true, [&] { window->start(); },
         [&] { return window->lbTitle->getxText() == kTitle && !window->Identifying(); }},
        {"a toggle", false, [&] { Click(*window->buttons[2]->b2); },
         [&] { return Count("/toggle?3") == 1 && !window->buttons[2]->Busy(); }},
        {"a manual reload", false, [&] { window->Label1Click(); },
         [&] { return window->Label1->getxText() == "0101"; }},
        {"the settings window's OK during a poll", true, [&] { window->start(); },
         [&] { return window->lbTitle->getxText() == kTitle && !window->Identifying(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFG->setEnablePolling(c.polling);
        device.setDelay(0ms);
        Start();
        ASSERT_TRUE(PumpUntil([&] { return window->buttons.size() == 4; }));
        window->lbTitle->SetxText(QStringLiteral("..."));
        device.setDelay(kDeviceDelay);
        if (c.polling) {
            // A poll is at the device when the case begins.
            const std::size_t gets = Count("/get");
            ASSERT_TRUE(PumpUntil([&] { return Count("/get") > gets; }));
        }
        const Wait w = Measure(c.act, c.done);
        ASSERT_TRUE(w.done);
        EXPECT_GE(w.whole, kDeviceDelay - 100ms) << "the device took its time";
        ExpectTimerKeptItsRate(w);
        device.setState("0101");
    }
}

TEST_F(SlowDeviceTest, ASilentNameServerLeavesTheUiThreadFreeAndTheTitleSaysNotConnected) {
    CFG->sethost(QString::fromStdString(kq::fakes::silentHost("kqz")));
    window->lbTitle->SetxText(QStringLiteral("..."));
    const Wait w = Measure([&] { window->start(); },
                           [&] { return window->lbTitle->getxText() == "Not connected"; });
    ASSERT_TRUE(w.done);
    ExpectTimerKeptItsRate(w);
    // Within the device's connect bound (2 s), not the name server's 10 s.
    EXPECT_LT(w.whole, 6s);
    EXPECT_GE(kq::fakes::silentLookupsBlocked(), 1) << "the look-up is still held";

    // The settings window's OK while the poller asks again: at once, and the old poller ends on
    // its own, its look-up abandoned.
    ASSERT_TRUE(PumpUntil([&] { return kq::fakes::silentLookupsStarted() >= 2; }, 10s));
    const auto t0 = Clock::now();
    window->start();
    EXPECT_LT(Clock::now() - t0, kHandlerBound);
    EXPECT_TRUE(PumpUntil([&] { return kq::device::retiredPollers() == 0; }, 2s));
}

TEST_F(SlowDeviceTest, AToggleInFlightMakesItsUnitBusyAndASecondClickOnItDoesNothing) {
    CFG->setEnablePolling(false);  // no poll holds the device's lock: only the toggles wait
    Start();
    ASSERT_TRUE(PumpUntil([&] { return window->buttons.size() == 4; }));
    tSWB& unit3 = *window->buttons[2];
    tSWB& unit1 = *window->buttons[0];
    device.setDelay(kDeviceDelay);

    Click(*unit3.b2);
    EXPECT_TRUE(unit3.Busy());
    EXPECT_FALSE(unit3.b1->isEnabled());
    EXPECT_FALSE(unit3.b2->isEnabled());
    const double busyLook = Brightness(*unit3.b2);
    ASSERT_TRUE(PumpUntil([&] { return Count("/toggle?3") == 1; }));
    Click(*unit3.b2);  // does nothing
    Click(*unit3.b1);
    // Another unit stays usable; its toggle follows the first.
    EXPECT_FALSE(unit1.Busy());
    Click(*unit1.b1);
    EXPECT_TRUE(unit1.Busy());

    ASSERT_TRUE(PumpUntil([&] { return !unit3.Busy() && !unit1.Busy(); }, 10s));
    EXPECT_TRUE(unit3.b2->isEnabled());
    // Faded while busy, as the window shows it (through the switch area's graphics view):
    // neither the button's full look nor the empty place of a button not drawn at all.
    const double idleLook = Brightness(*unit3.b2);
    unit3.b2->hide();
    const double noButton = Brightness(*unit3.b2);
    unit3.b2->show();
    EXPECT_GT(std::abs(busyLook - idleLook), 0.02) << busyLook << " vs " << idleLook;
    EXPECT_GT(std::abs(busyLook - noButton), 0.02) << busyLook << " vs " << noButton;
    EXPECT_EQ(Count("/toggle?3"), 1u);
    EXPECT_EQ(Count("/toggle?1"), 1u);
    EXPECT_EQ(device.state(), "1111");
}

// Input made while the device takes its time reaches the window at once: nothing holds it
// back until a wait is over. Qt counts a close request (a window manager's WM_DELETE_WINDOW) as
// user input too, so serving events inside a wait without user input used to set it aside.
TEST_F(SlowDeviceTest, InputDuringAToggleIsDeliveredAtOnce) {
#if !KQ_HAVE_QPA
    GTEST_SKIP() << "needs Qt's qpa header (Debian: qt6-base-private-dev) to post input";
#else
    using Wsi = QWindowSystemInterface;
    struct Case {
        const char* name;
        std::function<void(QWindow*)> send;
        std::function<bool()> arrived;
    };
    const Case cases[] = {
        {"a click on the layout button",
         [&](QWindow* w) {
             const QPoint at =
                 window->btnScaleTB->mapTo(window.get(), window->btnScaleTB->rect().center());
             Wsi::handleMouseEvent<Wsi::AsynchronousDelivery>(w, at, w->mapToGlobal(at),
                                                              Qt::LeftButton, Qt::LeftButton,
                                                              QEvent::MouseButtonPress);
             Wsi::handleMouseEvent<Wsi::AsynchronousDelivery>(w, at, w->mapToGlobal(at),
                                                              Qt::NoButton, Qt::LeftButton,
                                                              QEvent::MouseButtonRelease);
         },
         [&] { return window->rTB->isVisible(); }},
        {"a close request", [](QWindow* w) { Wsi::handleCloseEvent<Wsi::AsynchronousDelivery>(w); },
         [&] { return !window->isVisible(); }},
    };
    CFG->setEnablePolling(false);
    window->show();  // 200 ms later the window starts its connection itself, once
    ASSERT_TRUE(PumpUntil([&] { return AUI != nullptr; }));
    for (const Case& c : cases) {  // the close comes last
        SCOPED_TRACE(c.name);
        device.setDelay(0ms);
        Start();
        ASSERT_TRUE(PumpUntil([&] { return window->buttons.size() == 4 && Settled(); }));
        device.setDelay(kDeviceDelay);
        Click(*window->buttons[2]->b2);
        ASSERT_TRUE(
            PumpUntil([&] { return Count("/toggle?3") >= 1 && window->buttons[2]->Busy(); }));

        const auto sent = Clock::now();
        c.send(window->windowHandle());
        ASSERT_TRUE(PumpUntil(c.arrived));
        EXPECT_LT(Clock::now() - sent, kDeviceDelay / 2);
        ASSERT_EQ(window->buttons.size(), 4u);
        EXPECT_TRUE(window->buttons[2]->Busy()) << "the toggle was still in flight";
        EXPECT_TRUE(PumpUntil([&] { return !window->buttons[2]->Busy(); }, 10s));
        device.log().clear();
    }
#endif
}

// A device that comes up while the window waits for a reload (polling off): the poller's
// "connected" and the read it asks for come in turn, on the poller's request thread.
TEST_F(SlowDeviceTest, ADeviceThatComesUpDuringAReloadIsReadOnceTheReloadIsOver) {
    CFG->setEnablePolling(false);
    device.stop();
    Start();
    ASSERT_EQ(window->lbTitle->getxText(), "Not connected");
    device.setDelay(kDeviceDelay);
    ASSERT_TRUE(device.restart());
    ASSERT_TRUE(PumpUntil([&] { return Count("/csinfo") == 1; }, 10s));  // the poller's next try

    window->bUpdateClick();  // returns at once
    EXPECT_TRUE(PumpUntil([&] { return window->lbTitle->getxText() == kTitle; }, 10s));
    device.setDelay(0ms);
    EXPECT_TRUE(PumpUntil([&] { return Count("/get") >= 2 && window->buttons.size() == 4; }, 10s));
}
