// End to end: an inspector opened while its icon server is down still opens, and the log broker
// (the fake, through the real log transport) receives the icon store's "cannot connect" record.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "fakes/fake_file_service.h"
#include "fakes/fake_log_broker.h"
#include "tests/xlib/ui/icons/icon_fixture.h"
#include "xlib/ui/icons/txicons.h"
#include "xlib/ui/inspector/txix.h"
#include "zorv/client/log_environment.h"
#include "zorv/client/log_level.h"
#include "zorv/client/tlogtest.h"
#include "zorv/transport/log_transport_startup.h"

using namespace std::chrono_literals;

namespace {

using kq::fakes::FakeLogRecord;

// SetUp starts the log transport, installs it, starts the logging client and points zorv at the
// fake broker under the service "test". It then waits for "connected" so that later records are
// not lost while connecting. TearDown undoes these steps in reverse order before IconTest's own
// TearDown.
class InspectorIconsToTheBroker : public IconTest {
protected:
    void SetUp() override {
        IconTest::SetUp();
        kq::log::LogEnvironment environment;
        environment.transport = kq::logtransport::startLogTransport();
        kq::log::installLogEnvironment(environment);
        kq::log::startLoggingClient();
        zorv().Init("127.0.0.1", "test", broker_.port());
        ASSERT_TRUE(broker_.waitFor(
            [](const FakeLogRecord& r) { return r.messageText == "connected"; }, 10s));
    }
    void TearDown() override {
        kq::log::stopLoggingClient();
        kq::logtransport::stopLogTransport(0ms);
        kq::log::installLogEnvironment({});
        IconTest::TearDown();
    }

    kq::fakes::FakeLogBroker broker_;
};

// The file service is started only to obtain a real port, certificate and service URI. It is
// stopped again, so the settings name a host that refuses connections.
TEST_F(InspectorIconsToTheBroker, AStoppedIconServerIsReportedToTheBroker) {
    kq::fakes::TempFolder root{"kq-ix-broker-server"};
    kq::fakes::FakeFileService files{{.root = root.path(), .tls = true}};
    ASSERT_TRUE(files.start());
    kq::services::setIconServerSettings({.host = "127.0.0.1:" + std::to_string(files.port()),
                                         .serviceUri = files.serviceUri(),
                                         .caFile = files.certFile()});
    files.stop();

    auto ix = std::make_unique<txix>();
    ASSERT_NE(ix->Icons(), nullptr);
    // The store's error is already set once the inspector is constructed, before show().
    EXPECT_NE(ix->Icons()->error(), "");
    ix->show();
    EXPECT_TRUE(ix->isVisible());

    // The record has to pass through the real transport to the broker, hence the long bound. An
    // empty result means nothing matching arrived in time.
    const auto record = broker_.waitFor(
        [](const FakeLogRecord& r) {
            return r.logClass == "txIcons" &&
                   r.messageText.find("Icons cannot connect to server") != std::string::npos;
        },
        20s);
    ASSERT_TRUE(record) << "no \"cannot connect\" record at the broker";
    EXPECT_EQ(record->service, "test");
    // The level is compared as int32_t, matching the broker record's field.
    EXPECT_EQ(record->level, static_cast<int32_t>(TxLogLevel::Error));
    EXPECT_TRUE(broker_.violations().empty());
}

}  // namespace
