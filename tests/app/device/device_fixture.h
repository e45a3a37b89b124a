#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <chrono>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "app/device/kqz.h"
#include "fakes/fake_switch_device.h"
#include "platform/http/curl_suite.h"
#include "support/log_capture.h"
#include "support/wait_until.h"
#include "xlib/core/queued_ui_handover.h"

// Failure messages show texts, not their bytes.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// A fake device on loopback, settings that name it, the hand-over service with this test's
// thread as the UI thread, and a poller whose events are recorded on that thread.
class DeviceTest : public CurlSuite {
protected:
    void SetUp() override {
        kq::core::setUiHandover(&service);
        ASSERT_TRUE(device.start());
        settings.sethost("127.0.0.1");
        settings.setport(device.port());
    }
    void TearDown() override {
        if (poller) {
            EXPECT_TRUE(kq::core::freeServing(poller, std::chrono::seconds(10)));
        }
        service.close();
        kq::core::setUiHandover(nullptr);
    }

    // A suspended poller (of class T) with both events recorded.
    template <class T = tKQZ>
    T* makePoller() {
        T* made = TXLoopThread::create<T>(&settings);
        poller = made;
        poller->onChanged = [this](const QString& state) {
            std::lock_guard lock(mutex);
            changes.push_back(state.toStdString());
        };
        poller->onError = txNotifyEvent(this, &DeviceTest::recordError);
        return made;
    }
    void recordError(QObject* sender) {
        std::lock_guard lock(mutex);
        EXPECT_EQ(sender, poller);
        errors.push_back(poller->Error().toStdString());
    }
    std::vector<std::string> changesSeen() {
        std::lock_guard lock(mutex);
        return changes;
    }
    std::vector<std::string> errorsSeen() {
        std::lock_guard lock(mutex);
        return errors;
    }
    // Positions of the units, in order.
    std::vector<int> positions() {
        return poller->withUnits([](const TObjectList<tKQZUnit>& units) {
            std::vector<int> pcs;
            for (tKQZUnit* unit : units) pcs.push_back(unit->PC());
            return pcs;
        });
    }

    LogCapture capture;
    kq::core::QueuedUiHandover service;
    kq::fakes::FakeSwitchDevice device;
    tKQZCFG settings;
    tKQZ* poller = nullptr;
    std::mutex mutex;
    std::vector<std::string> changes;
    std::vector<std::string> errors;
};
