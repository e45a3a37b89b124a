// End to end: the log viewer's live-watch request (-3), sent by the fake broker, is answered with
// the marked properties of a running loop thread and of the master logger, read by the watch
// thread.

#include <gtest/gtest.h>

#include <QString>
#include <chrono>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "fakes/fake_log_broker.h"
#include "fakes/fake_log_broker_wire.h"
#include "support/wait_until.h"
#include "xlib/core/loop_thread.h"
#include "xlib/core/thread_manager.h"
#include "zorv/client/log_environment.h"
#include "zorv/client/log_messages.h"
#include "zorv/client/tlogtest.h"
#include "zorv/client/twatch.h"
#include "zorv/client/zorvlog.h"
#include "zorv/transport/log_transport_startup.h"

using namespace std::chrono_literals;

// Counts its passes, one every few milliseconds.
class tWatchedLoop : public TXLoopThread {
    Q_OBJECT
public:
    // The second argument true makes it start suspended, the flag Idle names suspended, so it runs
    // only once Start is called.
    explicit tWatchedLoop(Construct c) : TXLoopThread(c, true) {}
};

namespace {

using kq::fakes::FakeLogRecord;
using kq::log::startLoggingClient;
using kq::log::stopLoggingClient;
using kq::log::watchThread;

class LiveWatchesToTheBroker : public testing::Test {
protected:
    // The environment, with a transport and the live-watch collector, is installed before the
    // client starts; Init then points the logger at the fake broker's port, and the identity on
    // its connected record is where later commands are sent.
    void SetUp() override {
        kq::log::LogEnvironment environment;
        environment.transport = kq::logtransport::startLogTransport();
        environment.liveWatches = kq::log::collectLiveWatches;
        kq::log::installLogEnvironment(environment);
        startLoggingClient();
        kq::core::startThreadManager();  // names the loop threads, as in the program
        zorv().Init("127.0.0.1", "test", broker.port());
        const auto connected =
            broker.waitFor([](const FakeLogRecord& r) { return r.messageText == "connected"; }, 5s);
        ASSERT_TRUE(connected);
        identity = connected->identity;
    }
    // Undoes SetUp in reverse order, ending with an empty environment so the next test starts
    // without this transport.
    void TearDown() override {
        kq::core::shutdownThreadManager();
        stopLoggingClient();
        kq::logtransport::stopLogTransport(0ms);
        kq::log::installLogEnvironment({});
    }

    // The watches of one -3 reply to the requester "viewer", by name.
    std::map<std::string, std::string> askForWatches() {
        // Cleared so a reply left from an earlier request cannot match the wait below.
        broker.clear();
        // The reply goes to the service named in the last argument, so the wait looks for viewer
        // with data format -3.
        broker.sendCommand(identity, -3, {}, "viewer");
        const auto reply = broker.waitFor(
            [](const FakeLogRecord& r) { return r.service == "viewer" && r.dataFormat == -3; }, 5s);
        std::map<std::string, std::string> byName;
        if (!reply) {
            // On no reply the test is marked failed and an empty map is returned.
            ADD_FAILURE() << "no reply to -3";
            return byName;
        }
        std::vector<kq::fakes::brokerwire::Watch> watches;
        std::string error;
        EXPECT_TRUE(
            kq::fakes::brokerwire::readLiveWatches(reply->data.value_or(""), watches, error))
            << error;
        for (const auto& w : watches) {
            EXPECT_EQ(w.align, 0u) << w.name;  // Left
            byName[w.name] = w.value;
        }
        return byName;
    }

    kq::fakes::FakeLogBroker broker;
    std::string identity;
};

TEST_F(LiveWatchesToTheBroker, TheReplyCarriesTheWatchedPropertiesOfALoopThreadAndTheMaster) {
    EXPECT_TRUE(askForWatches().empty()) << "no logger answers live watches yet";

    auto* loop = TXLoopThread::create<tWatchedLoop>();
    // A 1 ms sleep step makes each second of the 1000 ms wait pass in about a millisecond, so
    // passes come quickly.
    loop->setSleepStep(1ms);
    loop->setWaitMS(1000);
    loop->Start();
    // At least two passes, so the reported LoopCount can be checked against 2 below.
    ASSERT_TRUE(waitUntil([&] { return loop->LoopCount() >= 2; }));

    TWatch* watch = watchThread();
    ASSERT_NE(watch, nullptr);
    watch->AddObject(loop);
    watch->AddObject(&zorv());
    watch->setinverval(10);
    watch->setenabled(true);
    // Both switches are needed: the watch thread enabled and the logger's watches enabled; turning
    // the second off below empties the reply again.
    zorv().setEnableWatches(true);

    const std::string loopName = loop->name().toStdString();
    // The thread manager named the loop as its class, a dash and a count.
    ASSERT_EQ(loopName.rfind("tWatchedLoop - ", 0), 0u) << loopName;
    // Waits until the watch thread has read both objects, so the request below does not come
    // before any value exists; exactly one LoopCount line for this loop is expected.
    ASSERT_TRUE(waitUntil([&] {
        const auto lines = watch->allvalues();
        return lines.contains("tlogtest.OwnerClass=MASTER") &&
               lines.filter(QString::fromStdString(loopName + ".LoopCount=")).size() == 1;
    }));

    const auto watches = askForWatches();
    ASSERT_TRUE(watches.count(loopName + ".LoopCount")) << loopName;
    EXPECT_GE(std::stoll(watches.at(loopName + ".LoopCount")), 2);
    const std::string waiting = watches.at(loopName + ".Waiting");
    EXPECT_TRUE(waiting == "True" || waiting == "False") << waiting;
    EXPECT_TRUE(std::regex_match(watches.at(loopName + ".LoopEnded"),
                                 std::regex(R"(\d{1,2}:\d{2}:\d{2} [AP]M)")))
        << watches.at(loopName + ".LoopEnded");
    EXPECT_TRUE(watches.count(loopName + ".LoopRunTime"));
    // WaitMS lacks the TW mark, so the watch thread leaves it out.
    EXPECT_FALSE(watches.count(loopName + ".WaitMS")) << "not marked";
    EXPECT_EQ(watches.at("tlogtest.OwnerClass"), "MASTER");
    ASSERT_TRUE(watches.count("TMsgWatch.count"));
    EXPECT_GT(std::stoll(watches.at("TMsgWatch.count")), 0);  // the info text was counted
    EXPECT_TRUE(watches.count("TMsgWatch.connected"));

    zorv().setEnableWatches(false);
    EXPECT_TRUE(askForWatches().empty());

    watch->RemoveObject(loop);
    watch->RemoveObject(&zorv());
    EXPECT_TRUE(txthread::Free(loop, 5s));
}

}  // namespace

#include "live_watches_test.moc"
