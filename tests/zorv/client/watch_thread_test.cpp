/*
 * Runs TWatch on its own thread and checks how its passes reach listeners. The fixture installs a
 * log environment whose transport is a CaptureSink, starts the logging client and enables logging.
 * TearDown stops the client and installs an empty environment, so each test starts and ends in the
 * same state. Tests enable a watch with a short interval, register tWatchedSample objects and use
 * waitUntil to wait for update callbacks or value lines. They check whether updates go through the
 * environment's callOnUi or run on the watch thread, and how subscribed loggers expose the lines
 * through collectLiveWatches.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "support/thread_names.h"
#include "support/wait_until.h"
#include "tests/zorv/client/capture_sink.h"
#include "tests/zorv/client/watched_sample.h"
#include "zorv/client/log_environment.h"
#include "zorv/client/log_messages.h"
#include "zorv/client/tlogcfg.h"
#include "zorv/client/tlogtest.h"
#include "zorv/client/twatch.h"
#include "zorv/client/zorvlog.h"

using kq::log::logConfig;
using kq::log::startLoggingClient;
using kq::log::stopLoggingClient;
using kq::log::watchThread;
using namespace std::chrono_literals;

namespace {

// True when any line begins with prefix; used where only the name part of a line is known in
// advance, such as "TMsgWatch.count=" followed by whatever count a pass wrote.
bool hasLine(const QStringList& lines, const QString& prefix) {
    for (const auto& line : lines)
        if (line.startsWith(prefix)) return true;
    return false;
}

class WatchThread : public testing::Test {
protected:
    void SetUp() override {
        sink = std::make_shared<CaptureSink>();
        environment.transport = sink;
        kq::log::installLogEnvironment(environment);
        startLoggingClient();
        zorvLog::SetLogLevel(TxLogLevel::Info);
        logConfig().setEnabled(true);
    }
    void TearDown() override {
        stopLoggingClient();
        kq::log::installLogEnvironment({});
    }

    // Kept as a member so a test can add a ui callback and install the environment again over
    // SetUp's copy.
    kq::log::LogEnvironment environment;
    std::shared_ptr<CaptureSink> sink;
};

TEST_F(WatchThread, RunsPassesWhileEnabledAndHandsEachUpdateToTheUi) {
    std::atomic<int> handedOver{0};
    // Counts each hand-over and runs fn at once on the calling thread, then returns true.
    environment.ui.callOnUi = [&](std::function<void()> fn) {
        ++handedOver;
        fn();
        return true;
    };
    // Installed again because SetUp installed the environment before callOnUi was set.
    kq::log::installLogEnvironment(environment);

    tWatchedSample pump;
    pump.name = "Pump";
    pump.level = 3;
    TWatch watch;
    // A short interval lets several passes happen well within waitUntil's wait.
    watch.setinverval(5);
    watch.AddObject(&pump);
    std::atomic<int> updates{0};
    std::atomic<QObject*> sender{nullptr};
    watch.setOnUpdate([&](QObject* s) {
        sender = s;
        ++updates;
    });
    EXPECT_FALSE(watch.Started());
    watch.setenabled(true);
    EXPECT_TRUE(watch.Started());
    // Two updates show the loop runs repeated passes, not just one.
    ASSERT_TRUE(waitUntil([&] { return updates >= 2; }));
    EXPECT_EQ(sender.load(), &watch);
    EXPECT_GE(handedOver.load(), 2);
    EXPECT_TRUE(watch.allvalues().contains("Pump.level=3"));

    watch.setenabled(false);  // the loop ends after its pass
    watch.Stop();
    // Read after Stop returns; the equality below shows that no update arrives once the thread has
    // stopped.
    const int after = updates;
    EXPECT_FALSE(watch.Started());
    EXPECT_FALSE(watch.Enabled());
    EXPECT_EQ(updates.load(), after);
}

TEST_F(WatchThread, WithoutAUiTheUpdateRunsOnTheWatchThread) {
    TWatch watch;
    watch.setinverval(5);
    tWatchedSample sample;
    watch.AddObject(&sample);
    std::atomic<bool> onWatchThread{false};
    std::string osName;  // written before `updates` counts, read after
    std::atomic<int> updates{0};
    const auto testThread = std::this_thread::get_id();
    watch.setOnUpdate([&](QObject*) {
        onWatchThread = std::this_thread::get_id() != testThread;
        // Only the first update writes osName, so later passes never write it while the test
        // thread reads it.
        if (updates == 0) osName = threadName(::gettid());
        ++updates;
    });
    watch.setenabled(true);
    ASSERT_TRUE(waitUntil([&] { return updates >= 1; }));
    EXPECT_TRUE(onWatchThread.load());
    EXPECT_EQ(osName, "watch thread");  // as docs/map.md's table of threads names it
    // Destroyed while running: the destructor ends the loop and waits for it.
}

TEST_F(WatchThread, LiveWatchesComeFromSubscribedEnabledLoggersOnceTheThreadRuns) {
    // Uses the watch that watchThread returns, because collectLiveWatches below reads that watch's
    // lines.
    TWatch* watch = watchThread();
    ASSERT_NE(watch, nullptr);
    tWatchedSample pump;
    pump.name = "Pump";
    pump.level = 3;
    pump.on = true;
    watch->AddObject(&pump);
    watch->setinverval(5);

    // Before any logger enables watches, no subscriber fills the reply, so it is empty.
    EXPECT_TRUE(kq::log::collectLiveWatches().empty()) << "nobody answers";
    auto& master = zorv();
    master.setEnableWatches(true);
    EXPECT_TRUE(kq::log::collectLiveWatches().empty()) << "the watch thread has not started";

    watch->setenabled(true);
    ASSERT_TRUE(waitUntil([&] {
        const auto lines = watch->allvalues();
        // One pass writes its lines one by one: wait for every line looked at below.
        return lines.contains("Pump.level=3") && lines.contains("Pump.on=True") &&
               hasLine(lines, "TMsgWatch.count=") && hasLine(lines, "TMsgWatch.connected=");
    }));
    // A logger watch line, separate from the TWatch lines; collecting hands it to the OnWatches
    // handler set next.
    master.W("mode", "auto");
    QStringList seen;
    master.setOnWatches([&](const QStringList& lines) { seen = lines; });
    // Collecting calls the master's OnWatches handler with the logger's own lines, and that call
    // sets seen.
    const auto watches = kq::log::collectLiveWatches();
    EXPECT_EQ(seen, QStringList{"mode=auto"});
    // Returns a pointer into watches, or nullptr when no entry has that name; the pointer stays
    // valid while watches lives.
    auto find = [&](const std::string& name) -> const TxLiveWatch* {
        for (const auto& w : watches)
            if (w.Name == name) return &w;
        return nullptr;
    };
    ASSERT_NE(find("Pump.level"), nullptr);
    EXPECT_EQ(find("Pump.level")->Value, "3");
    EXPECT_EQ(find("Pump.level")->ValueAlign, TxWatchAlign::Left);
    ASSERT_NE(find("Pump.on"), nullptr);
    EXPECT_EQ(find("Pump.on")->Value, "True");
    EXPECT_NE(find("TMsgWatch.count"), nullptr);
    EXPECT_NE(find("TMsgWatch.connected"), nullptr);
    EXPECT_EQ(find("Pump.note"), nullptr) << "not marked";

    // Each subscribed logger adds the same lines.
    auto& second = zorvCFG("SecondWatcher");
    second.setEnableWatches(true);
    // A second subscribed logger adds the same entries again, so the reply is twice the size of
    // the master's alone.
    EXPECT_EQ(kq::log::collectLiveWatches().size(), 2 * watches.size());
    second.setEnabled(false);  // a disabled logger answers nothing
    EXPECT_EQ(kq::log::collectLiveWatches().size(), watches.size());
    second.setEnableWatches(false);
    second.setEnabled(true);

    // With no subscribed, enabled logger left, the reply is empty again.
    master.setEnableWatches(false);
    EXPECT_TRUE(kq::log::collectLiveWatches().empty());
    master.setOnWatches({});
    master.setWatches({});
    // Removed because pump is a local, while the watch from watchThread outlives this test.
    watch->RemoveObject(&pump);
}

}  // namespace
