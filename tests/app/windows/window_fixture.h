#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/device/kqz.h"
#include "app/device/kqz_cfg.h"
#include "app/device/kqz_globals.h"
#include "app/windows/main_window.h"
#include "fakes/fake_switch_device.h"
#include "support/wait_until.h"
#include "xlib/core/qt_ui_handover.h"
#include "xlib/core/ui_handover.h"

// The main window on the offscreen platform against a fake device on loopback, with the
// program's hand-over service and device settings that name the fake.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        handover_ = std::make_unique<kq::core::QtUiHandover>();
        kq::core::setUiHandover(handover_.get());
        kq::device::startDeviceSettings();
        ASSERT_TRUE(device.start());
        CFG->sethost("127.0.0.1");
        CFG->setport(device.port());
        CFG->setEnablePolling(true);
        CFG->setPollMS(500);
        window = std::make_unique<TMF>();
    }
    void TearDown() override {
        if (window) window->StopPoller();
        window.reset();
        device.stop();
        kq::device::shutdownDeviceSettings();
        handover_->close();
        kq::core::setUiHandover(nullptr);
        handover_.reset();
    }

    // Starts the window's connection and runs the UI thread's events until the identity's
    // answer and what it asked for (the read with polling off) have been handed over; a running
    // poller waits only briefly between polls.
    void Start() {
        window->start();
        if (KQZ) KQZ->setSleepStep(std::chrono::milliseconds(20));
        EXPECT_TRUE(PumpUntil([&] { return Settled(); }, std::chrono::seconds(10)));
    }

    // No exchange the window asked for is in flight.
    bool Settled() const { return !window->Identifying() && (!KQZ || !KQZ->Asking()); }

    // Runs the UI thread's events until `done` holds or `bound` passes.
    template <class Pred>
    static bool PumpUntil(Pred done, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
        return waitUntil(done, bound, [] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    }

    // A left click in the middle of the widget, as the pointer makes it.
    static void Click(QWidget& w) {
        const QPointF at(w.width() / 2.0, w.height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &release);
    }

    std::size_t Count(const std::string& path) const {
        const auto entries = device.log().entries();
        return std::size_t(std::count(entries.begin(), entries.end(), path));
    }

    // Pressed position of each switch button ("1", "2" or "-"), in unit order.
    std::string Pressed() const {
        std::string s;
        for (const auto& b : window->buttons) {
            s += b->b1->Down() ? (b->b2->Down() ? "!" : "1") : (b->b2->Down() ? "2" : "-");
        }
        return s;
    }

    kq::fakes::FakeSwitchDevice device;
    std::unique_ptr<TMF> window;

private:
    std::unique_ptr<kq::core::QtUiHandover> handover_;
};
