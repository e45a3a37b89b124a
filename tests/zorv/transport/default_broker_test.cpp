#include "tests/zorv/transport/transport_fixture.h"
#include "zorv/client/tlogtest.h"

namespace {

using kq::fakes::FakeLogRecord;

// Before Init only warnings and errors pass the floor. They do not go to the default broker:
// the transport keeps them, and Init sends them to the configured broker after the connect
// notice and the info text, in the order they were made and with the time they were made.
TEST(DefaultBroker, RecordsBeforeInitFollowTheInfoTextAtTheConfiguredBroker) {
    kq::fakes::FakeLogBroker defaultBroker(7337);
    kq::fakes::FakeLogBroker configured;
    kq::log::startLoggingClient();
    startInstalledTransport();

    auto& logger = zorvCFG("tPreInit");
    logger.Send("normal", xNormal);
    logger.Send("info", xinfo);
    logger.Send("warn", xWarn);
    logger.Send("error", xError);

    zorv().Init("127.0.0.1", "test", configured.port());
    logger.Send("normal after init", xNormal);
    ASSERT_TRUE(configured.waitForCount(5, 3s));

    const auto after = configured.records();
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[0].messageText, "connected");
    EXPECT_EQ(after[0].dataFormat, -1);
    EXPECT_EQ(after[1].logClass, "MASTER");  // the info text
    EXPECT_EQ(after[1].level, 1);
    EXPECT_EQ(after[2].messageText, "warn");
    EXPECT_EQ(after[2].level, 2);
    EXPECT_EQ(after[3].messageText, "error");
    EXPECT_EQ(after[3].level, 3);
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(after[i].logClass, "tPreInit");
        EXPECT_LE(after[i].timeStamp, after[1].timeStamp);  // made before the info text
    }
    EXPECT_EQ(after[4].messageText, "normal after init");
    for (const auto& r : after) {
        EXPECT_EQ(r.service, "test");
        EXPECT_EQ(r.identity, after[0].identity);
    }
    EXPECT_TRUE(defaultBroker.records().empty());
    EXPECT_TRUE(defaultBroker.identities().empty());

    kq::logtransport::stopLogTransport();
    kq::log::stopLoggingClient();
    EXPECT_TRUE(defaultBroker.violations().empty());
    EXPECT_TRUE(configured.violations().empty());
}

}  // namespace
