// The first logger of the process loads "zorv/zorv.json" through the serializer front end while
// the logger registry is in its first use: the load logs, reads getters, and ends.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "tests/zorv/client/capture_sink.h"
#include "xlib/jserial/log_config_file.h"
#include "xlib/settings/exe_folder.h"
#include "zorv/client/log_environment.h"
#include "zorv/client/tlogcfg.h"
#include "zorv/client/tlogtest.h"

namespace {

TEST(LogConfigFirstUse, TheFirstLoggerLoadsTheFileOnceFromEveryThread) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kq::settings::setExecutableFolder(dir.path());
    const std::filesystem::path folder = dir.path().toStdString() + "/zorv";
    std::filesystem::create_directories(folder);
    // The element with "enable": "no" fails the read after "Enabled" and before "KeepErrors":
    // the store logs the failure while the registry is still being made.
    std::ofstream(folder / "zorv.json")
        << R"({"classes":[{"OwnerClass":"tQuiet","enable":false},{"OwnerClass":"tBad","enable":"no"}],"KeepErrors":true})";
    auto sink = std::make_shared<CaptureSink>();
    kq::log::LogEnvironment environment;
    environment.configLoader = kq::jserial::loadLogConfigFile;
    environment.transport = sink;
    kq::log::installLogEnvironment(std::move(environment));

    constexpr int kThreads = 6;
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    std::atomic<int> enabled{0};
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            start.arrive_and_wait();
            enabled += zorvCFG("tQuiet").Enabled() ? 1 : 0;
        });
    for (auto& t : threads) t.join();

    tLogCFG& store = kq::log::logConfig();
    EXPECT_FALSE(store.loaded());
    EXPECT_FALSE(store.KeepErrors());
    EXPECT_EQ(store.master(), nullptr);   // the getters read during the load made no master
    EXPECT_EQ(enabled.load(), kThreads);  // the read failed before the entries were stored
    EXPECT_EQ(store.classes()->count(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    const std::string expected =
        "Load " + (folder / "zorv.json").string() +
        " = Deserialize error for object \"tLogCFG\" : Deserialize error class \"tLogClassCFG\" : "
        "Deserialize error for object \"tLogClassCFG\" : Deserialize error type "
        "\"tLogClassCFG.Boolean\" : 'no' is not a valid boolean value";
    int logged = 0;
    for (const auto& r : sink->records()) logged += r.logClass == "tLogCFG" && r.text == expected;
    EXPECT_EQ(logged, 1);
    kq::log::installLogEnvironment({});
    kq::settings::setExecutableFolder({});
}

}  // namespace
