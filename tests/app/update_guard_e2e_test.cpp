// The self-update end to end, where it must hold back: a server whose file time moves forward
// at every look, downloads that are no program for this machine, a stop after each step of the
// swap, a new build that does not come up, and a plain http:// service elsewhere. Real builds
// of the program, the fake file service, device and broker, as in update_e2e_test.cpp.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include "update_program_fixture.h"

namespace kq::apptest {
namespace {

const std::vector<std::string> kRestartLine = {"sleep", "--sleepms=1000", "nosplash=1"};

// Timed checks 3 s apart, so a few come soon.
constexpr const char* kQuickChecks = R"({"CheckInterval":3000})";

// A server file whose time is the moment of every look: build 1 updates once and restarts once;
// build 2 sees a newer file at each check but applies nothing before a minute has passed, and
// its command line is the one build 1 had.
TEST_F(UpdateProgramTest, AFileTimeMovingOnAtEveryLookUpdatesOnce) {
    service_.setFault("GetFile", {.writtenNow = true});
    writeUpdateSettings(kQuickChecks);
    launchFirstBuild(kRestartLine);  // as if build 1 had itself been started by a restart
    const pid_t first = first_->pid();
    const auto code = first_->waitExit(kBound);
    ASSERT_TRUE(code) << "build 1 did not end\n" << engineRecords(first) << programErrors();

    // Build 2 runs and holds back, check after check.
    ASSERT_TRUE(waitForEngineLines(0, "AppUpdate: updated ", 3))
        << engineRecords(first) << programErrors();
    const std::vector<pid_t> engines = engineProcesses();
    ASSERT_EQ(engines.size(), 2u) << "one restart, no more";
    restarted_ = engines[1];
    EXPECT_GE(engineLines(restarted_, "AppUpdate: doing interval based check"), 3u);
    EXPECT_EQ(downloads(), 1u);
    EXPECT_TRUE(readFile(exe_.string()) == readFile(KQ3SWITCH_BUILD2));
    std::vector<std::string> expected{fs::canonical(exe_).string()};
    expected.insert(expected.end(), kRestartLine.begin(), kRestartLine.end());
    EXPECT_EQ(commandLineOf(restarted_), expected);
    EXPECT_EQ(engineProcesses().size(), 2u);
    expectNoReports();
}

struct RefusedBuild {
    std::string name;
    std::function<std::string()> bytes;
};

void PrintTo(const RefusedBuild& c, std::ostream* out) {
    *out << c.name;
}

class RefusedBuildTest : public UpdateProgramTest,
                         public ::testing::WithParamInterface<RefusedBuild> {};

// A download that is no program for this machine is not swapped in, and not fetched again:
// build 1 runs on, one download across three checks.
TEST_P(RefusedBuildTest, BuildOneRunsOnAndFetchesItOnce) {
    const std::string build1 = readFile(exe_.string());
    offer(GetParam().bytes());
    writeUpdateSettings(kQuickChecks);
    launchFirstBuild();
    const pid_t first = first_->pid();
    ASSERT_TRUE(waitForEngineLines(first, "AppUpdate: this build was refused before", 2))
        << engineRecords(first) << programErrors();
    EXPECT_GE(engineLines(first, "AppUpdate: doing interval based check"), 3u);
    EXPECT_EQ(downloads(), 1u);
    EXPECT_EQ(engineLines(first, "AppUpdate: refused the build of "), 1u);
    EXPECT_TRUE(first_->running());
    EXPECT_TRUE(readFile(exe_.string()) == build1) << "the folder's program changed";
    EXPECT_FALSE(fs::exists(dir_ / "kq3switch.temp.dl"));
    EXPECT_FALSE(fs::exists(dir_ / "kq3switch.temp.exe"));
    EXPECT_EQ(engineProcesses().size(), 1u) << "something restarted";
    first_->signal(SIGTERM);
    const auto code = first_->waitExit(kExitBound);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0) << programErrors();
    expectNoReports();
}

// `build` with the ELF header's machine field set to another processor's.
std::string forAnotherMachine(std::string build) {
    constexpr std::size_t kMachineAt = 18;
    const bool bigEndian = build[5] == 2;
    const std::size_t low = kMachineAt + (bigEndian ? 1 : 0);
    const std::size_t high = kMachineAt + (bigEndian ? 0 : 1);
    build[low] = static_cast<char>(static_cast<unsigned char>(build[low]) == 0xB7 ? 0x3E : 0xB7);
    build[high] = 0;
    return build;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RefusedBuildTest,
    ::testing::Values(RefusedBuild{"ElfMagicAndGarbage",
                                   [] {
                                       return std::string(
                                                  "\x7f"
                                                  "ELF",
                                                  4) +
                                              std::string(100000, 'g');
                                   }},
                      RefusedBuild{"ThisMachinesHeaderAndGarbage",
                                   [] {
                                       return readFile(KQ3SWITCH_BUILD2).substr(0, 64) +
                                              std::string(100000, 'g');
                                   }},
                      RefusedBuild{"ElfForAnotherMachine",
                                   [] { return forAnotherMachine(readFile(KQ3SWITCH_BUILD2)); }}),
    [](const ::testing::TestParamInfo<RefusedBuild>& info) { return info.param.name; });

class StopDuringTheSwapTest : public UpdateProgramTest,
                              public ::testing::WithParamInterface<std::string> {};

// Build 1 dies right after a step of its swap. A program that starts is at the folder's path
// all the same, and the next start puts the rest right.
TEST_P(StopDuringTheSwapTest, TheNextStartFindsAProgramAndPutsThingsRight) {
    const std::string step = GetParam();
    useBuild(KQ3SWITCH_STOPPING_BUILD1);
    const std::string build1 = readFile(exe_.string());
    launchFirstBuild({}, {{"KQ3_STOP_AFTER_SWAP_STEP", step}});
    const pid_t first = first_->pid();
    const auto code = first_->waitExit(kBound);
    ASSERT_TRUE(code) << "build 1 did not stop\n" << engineRecords(first) << programErrors();
    EXPECT_EQ(*code, 128 + SIGKILL);
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "something was started";

    EXPECT_TRUE(runnableAtThePath()) << "no program that starts at the path";
    const std::string atPath = readFile(exe_.string());
    EXPECT_TRUE(atPath == (step == "keep" ? build1 : readFile(KQ3SWITCH_BUILD2)));
    EXPECT_TRUE(readFile((dir_ / "kq3switch.temp.exe").string()) == build1);
    EXPECT_EQ(fs::exists(dir_ / "kq3switch.temp.dl"), step == "keep");

    // The next start, without an update service: it runs, and the work file goes.
    launchFirstBuild({}, {{"KQ3_UPDATE_SERVICE", ""}});
    const pid_t next = first_->pid();
    ASSERT_TRUE(waitForEngineLines(next, "txAppUpdate created", 1)) << programErrors();
    if (step == "keep") {
        EXPECT_TRUE(waitForEngineLines(next, "AppUpdate: removed the work file ", 1));
    }
    EXPECT_FALSE(fs::exists(dir_ / "kq3switch.temp.dl"));
    EXPECT_TRUE(first_->running());
    EXPECT_TRUE(runnableAtThePath());
    if (step == "place") {
        EXPECT_TRUE(broker_.waitFor(
            [&](const FakeLogRecord& r) {
                return r.processId == static_cast<std::uint32_t>(next) &&
                       r.messageText.find("AppVer=2 - 1.0.0.2") != std::string::npos;
            },
            kBound))
            << "the next start is not build 2";
    }
    first_->signal(SIGTERM);
    const auto ended = first_->waitExit(kExitBound);
    ASSERT_TRUE(ended);
    EXPECT_EQ(*ended, 0) << programErrors();
}

INSTANTIATE_TEST_SUITE_P(Steps, StopDuringTheSwapTest, ::testing::Values("keep", "place"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

// A new build that starts with "--help" but does not come up: build 1 puts itself back, starts
// again, and does not fetch that build again.
TEST_F(UpdateProgramTest, ANewBuildThatDoesNotComeUpIsReplacedByBuildOne) {
    const std::string build1 = readFile(exe_.string());
    offer(readFile(KQZ_STANDIN_BUILD));
    writeUpdateSettings(kQuickChecks);
    launchFirstBuild();
    const pid_t first = first_->pid();
    const auto code = first_->waitExit(kBound);
    ASSERT_TRUE(code) << "build 1 did not end\n" << engineRecords(first) << programErrors();
    EXPECT_EQ(*code, 0) << programErrors();
    EXPECT_TRUE(waitForEngine(first, "AppUpdate: the new build did not come up", kErrorLevel));
    EXPECT_TRUE(readFile(exe_.string()) == build1) << "build 1 is not back";

    // Build 1 again, which knows the refused build.
    ASSERT_TRUE(waitForEngineLines(0, "AppUpdate: this build was refused before", 1))
        << programErrors();
    const std::vector<pid_t> engines = engineProcesses();
    ASSERT_EQ(engines.size(), 2u);
    restarted_ = engines[1];
    EXPECT_TRUE(broker_.waitFor(
        [&](const FakeLogRecord& r) {
            return r.processId == static_cast<std::uint32_t>(restarted_) &&
                   r.messageText.find("AppVer=1 - 1.0.0.1") != std::string::npos;
        },
        kBound));
    EXPECT_EQ(downloads(), 1u);
    const auto settings = nlohmann::json::parse(
        readFile((dir_ / "CFG" / "(txAppUpdateCFG).json").string()), nullptr, false);
    ASSERT_TRUE(settings.is_object());
    EXPECT_EQ(settings.value("WasUpdated", true), false);
    EXPECT_EQ(settings.value("RestartTrial", true), false);
    expectNoReports();
}

// Restart parameters that the new build refuses (hand-edited): build 1 goes back and starts
// again without them, and that start's restart goes without them too. Build 2 comes up and
// stays, after two downloads; no cycle of download, restart and roll-back.
TEST_F(UpdateProgramTest, RestartParametersTheNewBuildRefusesEndInBuildTwo) {
    writeUpdateSettings(R"({"CheckInterval":3000,"RestartParams":"--sleepms=abc"})");
    launchFirstBuild();
    const pid_t first = first_->pid();
    const auto code = first_->waitExit(kBound);
    ASSERT_TRUE(code) << "build 1 did not end\n" << engineRecords(first) << programErrors();
    EXPECT_TRUE(waitForEngine(first, "AppUpdate: the new build did not come up", kErrorLevel));

    const auto upToDate = waitForEngine(0, "AppUpdate: no update needed", 1);
    ASSERT_TRUE(upToDate) << "build 2 never came up\n" << programErrors();
    restarted_ = static_cast<pid_t>(upToDate->processId);
    EXPECT_TRUE(broker_.waitFor(
        [&](const FakeLogRecord& r) {
            return r.processId == static_cast<std::uint32_t>(restarted_) &&
                   r.messageText.find("AppVer=2 - 1.0.0.2") != std::string::npos;
        },
        kBound));
    EXPECT_EQ(commandLineOf(restarted_), std::vector<std::string>{fs::canonical(exe_).string()});
    const std::vector<pid_t> engines = engineProcesses();
    ASSERT_EQ(engines.size(), 3u) << "build 1, build 1 again, build 2";
    EXPECT_EQ(engines[2], restarted_);
    EXPECT_EQ(engineLines(engines[1],
                          "AppUpdate: the restart goes without the restart "
                          "parameters"),
              1u);
    EXPECT_EQ(downloads(), 2u);
    EXPECT_TRUE(readFile(exe_.string()) == readFile(KQ3SWITCH_BUILD2));
    expectNoReports();
}

// The first IPv4 address of this machine that is not a loopback one; empty without one.
std::string nonLoopbackAddress() {
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) != 0) return {};
    std::string found;
    for (ifaddrs* a = all; a && found.empty(); a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) continue;
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) found = text;
    }
    ::freeifaddrs(all);
    return found;
}

// A plain http:// service on another host is refused with an error in the log, and gets no
// request, though it is there and offers a newer build.
TEST_F(UpdateProgramTest, APlainServiceElsewhereIsRefusedWithoutARequest) {
    const std::string address = nonLoopbackAddress();
    if (address.empty()) GTEST_SKIP() << "this machine has no address but loopback";
    kq::fakes::FakeFileService elsewhere{{.root = server_.path(), .host = address}};
    ASSERT_TRUE(elsewhere.start());
    const std::string uri = "http://" + address + ":" + std::to_string(elsewhere.port()) + "/api";
    launchFirstBuild({}, {{"KQ3_UPDATE_SERVICE", uri}});
    const pid_t first = first_->pid();
    const auto refused = broker_.waitFor(
        [&](const FakeLogRecord& r) {
            return r.processId == static_cast<std::uint32_t>(first) &&
                   r.logClass == "txAppUpdate" && r.level == kErrorLevel &&
                   r.messageText.find("(" + uri + ") is refused: plain http://") !=
                       std::string::npos;
        },
        kBound);
    ASSERT_TRUE(refused) << engineRecords(first) << programErrors();
    // Well into its run: it has asked the device.
    EXPECT_TRUE(device_.log().waitForCount(1, kBound));
    EXPECT_TRUE(elsewhere.requests().empty());
    EXPECT_TRUE(service_.requests().empty());
    EXPECT_TRUE(first_->running());
    first_->signal(SIGTERM);
    const auto code = first_->waitExit(kExitBound);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0) << programErrors();
    elsewhere.stop();
}

}  // namespace
}  // namespace kq::apptest
