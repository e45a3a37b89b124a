// What the poller takes from a device and what it logs of one that fails: replies longer than
// any a device sends are refused unread, and a device that stops answering is logged when it
// stops, while it stays down (a reminder) and when it is back, not at every poll.
#include <chrono>
#include <string>
#include <vector>

#include "app/device/failure_run.h"
#include "device_fixture.h"

namespace {

using namespace std::chrono_literals;
using kq::device::FailureRun;
using Say = FailureRun::Say;

// ---- the run of failures, on a clock of the test's own -----------------------------------

struct RunStep {
    bool ok;                     // a success, else a failure
    std::chrono::seconds at;     // since the test's start
    Say say = Say::Nothing;      // of a failure
    bool ends = false;           // of a success: it ended a run
    std::uint64_t failures = 0;  // failures() afterwards
};

struct RunCase {
    const char* name;
    std::vector<RunStep> steps;
};

const RunCase kRunCases[] = {
    {"SuccessesAloneSayNothing", {{true, 0s, {}, false, 0}, {true, 1s, {}, false, 0}}},
    {"OneRecordForAShortOutage",
     {{false, 0s, Say::First, false, 1},
      {false, 1s, Say::Nothing, false, 2},
      {false, 2s, Say::Nothing, false, 3},
      {true, 3s, {}, true, 3}}},
    {"AReminderEveryFiveMinutes",
     {{false, 0s, Say::First, false, 1},
      {false, 299s, Say::Nothing, false, 2},
      {false, 300s, Say::Still, false, 3},
      {false, 301s, Say::Nothing, false, 4},
      {false, 599s, Say::Nothing, false, 5},
      {false, 600s, Say::Still, false, 6},
      {true, 601s, {}, true, 6},
      {true, 602s, {}, false, 6}}},
    {"ANewOutageIsNewsAgain",
     {{false, 0s, Say::First, false, 1},
      {true, 1s, {}, true, 1},
      {false, 2s, Say::First, false, 1},
      {false, 3s, Say::Nothing, false, 2}}},
};

class FailureRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(FailureRuns, SayWhatChanged) {
    FailureRun run;
    const auto t0 = FailureRun::Clock::time_point{} + 1h;
    for (const RunStep& step : GetParam().steps) {
        SCOPED_TRACE(step.at.count());
        if (step.ok) {
            EXPECT_EQ(run.succeeded(t0 + step.at), step.ends);
        } else {
            EXPECT_EQ(run.failed(t0 + step.at), step.say);
        }
        EXPECT_EQ(run.failures(), step.failures);
        EXPECT_EQ(run.failing(), !step.ok);
    }
}

INSTANTIATE_TEST_SUITE_P(Clock, FailureRuns, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- against the fake device --------------------------------------------------------------

struct Poll {
    enum Kind { Up, Failing, Page, Stopped } kind;
};

struct DownCase {
    const char* name;
    std::vector<Poll::Kind> polls;  // the device's state at each DoGet
    std::size_t firstRecords;       // error records of the tKQZ logger
    std::size_t backRecords;        // "device back" records
    std::size_t errorsHanded;       // onError still reaches the window at every failure
};

const DownCase kDownCases[] = {
    {"UpAllAlong", {Poll::Up, Poll::Up, Poll::Up}, 0, 0, 0},
    {"FailingForManyPolls",
     {Poll::Up, Poll::Failing, Poll::Failing, Poll::Failing, Poll::Failing, Poll::Failing},
     1,
     0,
     5},
    {"BackAgain", {Poll::Failing, Poll::Failing, Poll::Failing, Poll::Up, Poll::Up}, 1, 1, 3},
    {"DownAgainAfterBack",
     {Poll::Failing, Poll::Failing, Poll::Up, Poll::Failing, Poll::Failing},
     2,
     1,
     4},
    {"AWebPageAtEveryPoll", {Poll::Page, Poll::Page, Poll::Page, Poll::Page}, 1, 0, 4},
    {"StoppedForManyPolls", {Poll::Up, Poll::Stopped, Poll::Stopped, Poll::Stopped}, 1, 0, 3},
};

class DownDevice : public DeviceTest, public ::testing::WithParamInterface<DownCase> {};

TEST_P(DownDevice, IsLoggedWhenItFailsAndWhenItIsBackNotAtEveryPoll) {
    const DownCase& c = GetParam();
    makePoller();
    device.setState("0101");
    for (const Poll::Kind kind : c.polls) {
        device.setForcedStatus(kind == Poll::Failing ? 503 : 0);
        device.setGetPage(kind == Poll::Page ? kq::fakes::FakeSwitchDevice::webPage(1024) : "");
        if (kind == Poll::Stopped) device.stop();
        poller->DoGet();
    }
    EXPECT_EQ(capture.find("tKQZ", TxLogLevel::Error, "").size(), c.firstRecords);
    const auto back = capture.find("tKQZ", TxLogLevel::FYI, "device back = ");
    ASSERT_EQ(back.size(), c.backRecords);
    for (const auto& record : back) {
        EXPECT_EQ(
            record.text.rfind("device back = " + device.baseUrl() + " answers again after ", 0), 0u)
            << record.text;
    }
    EXPECT_EQ(errorsSeen().size(), c.errorsHanded);
}

INSTANTIATE_TEST_SUITE_P(FakeDevice, DownDevice, ::testing::ValuesIn(kDownCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- replies longer than a device sends ------------------------------------------------------

struct OversizeCase {
    const char* name;
    std::string state;  // of the device
    std::string info;   // its identity's "info"
    bool identity;      // ask "csinfo", else "get"
    bool refused;
};

const OversizeCase kOversizeCases[] = {
    {"AStateOf64Units", std::string(64, '1'), "KQZ", false, false},
    {"AnIdentityOfAFewHundredBytes", "0101", std::string(600, 'i'), true, false},
    {"AnIdentityOf8KiB", "0101", std::string(8 * 1024, 'i'), true, true},
    {"AnIdentityOf4MiB", "0101", std::string(4 * 1024 * 1024, 'i'), true, true},
};

class OversizeReply : public DeviceTest, public ::testing::WithParamInterface<OversizeCase> {};

TEST_P(OversizeReply, FailsTheRequestWithoutReadingIt) {
    const OversizeCase& c = GetParam();
    kq::fakes::FakeSwitchDevice sender({.state = c.state, .info = c.info});
    ASSERT_TRUE(sender.start());
    settings.setport(sender.port());
    makePoller();
    const QString reply = c.identity ? poller->Doinfo() : poller->DoGet();
    EXPECT_EQ(reply.isEmpty(), c.refused);
    const std::string path = c.identity ? "csinfo" : "get";
    const auto records = capture.find("tKQZ", TxLogLevel::Error,
                                      "ExecRequest = " + sender.baseUrl() + path +
                                          " the reply is larger than the 4096 bytes allowed");
    EXPECT_EQ(records.size(), c.refused ? 1u : 0u);
    if (c.refused) {
        EXPECT_EQ(poller->Error(), "reply is larger than the 4096 bytes a device sends");
        EXPECT_EQ(errorsSeen().size(), 1u);
        EXPECT_EQ(poller->Device()->GetInfo(), "") << "a refused identity changes nothing";
    } else {
        EXPECT_TRUE(errorsSeen().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(FakeDevice, OversizeReply, ::testing::ValuesIn(kOversizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
