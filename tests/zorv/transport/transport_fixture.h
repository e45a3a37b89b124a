#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_log_broker.h"
#include "support/wait_until.h"
#include "tests/zorv/client/only_transport.h"
#include "zorv/client/log_environment.h"
#include "zorv/client/log_record.h"
#include "zorv/client/zorvlog.h"
#include "zorv/transport/log_transport_startup.h"

using namespace std::chrono_literals;

// An error record of the service "test" with `text`; `sent` as the logging client marks a record
// it hands over.
inline kq::log::LogRecord textRecord(std::string text, bool sent = false) {
    kq::log::LogRecord record;
    record.service = "test";
    record.level = 3;
    record.text = std::move(text);
    record.sent = sent;
    return record;
}

// A port nobody listens on: a broker binds it, then goes away. It lies below the kernel's
// ephemeral range (32768 and up here): a port from that range, left without a listener while a
// transport keeps connecting to it, can become the source port of some connection (that
// transport's own among them, which then connects to itself), and a broker started on it later
// finds it in use.
inline uint16_t freePort() {
    static std::mt19937 pick{std::random_device{}()};
    std::uniform_int_distribution<int> below(20000, 32000);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = static_cast<uint16_t>(below(pick));
        try {
            kq::fakes::FakeLogBroker probe(port);
            return port;
        } catch (const std::exception&) {
        }
    }
    ADD_FAILURE() << "no free port below the ephemeral range";
    return 0;
}

// Starts a transport and hands it to the logging client as its whole environment.
inline std::shared_ptr<TxLogTransport> startInstalledTransport(
    TxLogTransport::Options options = {}) {
    auto transport = kq::logtransport::startLogTransport(options);
    installOnlyTransport(transport);
    return transport;
}

// A transport installed into the logging client and connected to a fresh broker with service
// "test"; `identity` is the connection that sent the "connected" record.
class ConnectedTransport : public ::testing::Test {
protected:
    void SetUp() override {
        transport = startInstalledTransport();
        transport->setOnDiagnostic([this](const std::string& report) {
            std::lock_guard lock(diagMutex);
            diagnostics.push_back(report);
        });
        zorvLog::Connect(broker.endpoint(), "test");
        auto connected = broker.waitFor(
            [](const kq::fakes::FakeLogRecord& r) { return r.messageText == "connected"; }, 3s);
        ASSERT_TRUE(connected);
        identity = connected->identity;
    }
    void TearDown() override {
        kq::logtransport::stopLogTransport(0ms);
        kq::log::installLogEnvironment({});
        EXPECT_TRUE(broker.violations().empty())
            << "first violation: " << broker.violations().front();
    }

    std::vector<std::string> reports() {
        std::lock_guard lock(diagMutex);
        return diagnostics;
    }

    // Waits for a reply of the given format to the given service.
    std::optional<kq::fakes::FakeLogRecord> replyTo(const std::string& service, int format,
                                                    std::chrono::milliseconds timeout = 3s) {
        return broker.waitFor(
            [&](const kq::fakes::FakeLogRecord& r) {
                return r.service == service && r.dataFormat == format;
            },
            timeout);
    }

    kq::fakes::FakeLogBroker broker;
    std::shared_ptr<TxLogTransport> transport;
    std::string identity;
    std::mutex diagMutex;
    std::vector<std::string> diagnostics;
};
