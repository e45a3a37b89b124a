#include "tests/zorv/transport/transport_fixture.h"
#include "zorv/client/tlogtest.h"

namespace {

using kq::fakes::FakeLogRecord;

// Before Init the transport uses the default broker and service and only warnings and errors
// leave; Init moves it to the configured broker, whose first record is "connected".
TEST(DefaultBroker, RecordsBeforeInitGoToDefaultOnlyFromWarningUp) {
    kq::fakes::FakeLogBroker defaultBroker(7337);
    kq::fakes::FakeLogBroker configured;
    startLoggingClient();
    startLogTransport();

    auto& logger = zorvCFG("tPreInit");
    logger.Send("normal", xNormal);
    logger.Send("info", xinfo);
    logger.Send("warn", xWarn);
    logger.Send("error", xError);
    ASSERT_TRUE(defaultBroker.waitForCount(2, 3s));

    zorv().Init("127.0.0.1", "test", configured.port());
    logger.Send("normal after init", xNormal);
    ASSERT_TRUE(configured.waitForCount(3, 3s));

    const auto before = defaultBroker.records();
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0].messageText, "warn");
    EXPECT_EQ(before[0].level, 2);
    EXPECT_EQ(before[1].messageText, "error");
    EXPECT_EQ(before[1].level, 3);
    for (const auto& r : before) {
        EXPECT_EQ(r.service, "Default");
        EXPECT_EQ(r.logClass, "tPreInit");
    }

    const auto after = configured.records();
    EXPECT_EQ(after[0].messageText, "connected");
    EXPECT_EQ(after[0].dataFormat, -1);
    EXPECT_EQ(after[0].service, "test");
    EXPECT_EQ(after[1].logClass, "MASTER");  // the info text
    EXPECT_EQ(after[1].level, 1);
    EXPECT_EQ(after[2].messageText, "normal after init");
    for (const auto& r : after) EXPECT_EQ(r.identity, after[0].identity);

    stopLogTransport();
    stopLoggingClient();
    EXPECT_TRUE(defaultBroker.violations().empty());
    EXPECT_TRUE(configured.violations().empty());
}

}  // namespace
