// The device poller against the fake switch device.
#include <QObject>
#include <chrono>
#include <future>
#include <thread>

#include "device_fixture.h"
#include "platform/http/http_server.h"

using kq::log::LogRecord;
using kq::log::toRecordLevel;

namespace {

using namespace std::chrono_literals;

// How long freeing a poller may take here: room for a loaded machine, and well short of what a
// poller that was not woken or abandoned takes (a 10 s pause step, the device's 5 s bound).
constexpr auto kFreeBound = 2000ms;

// One step: what the device does, then a DoGet on the UI thread.
struct Step {
    // The loop acts on the kind: State sets the device's state text, Status forces an HTTP status,
    // Down stops the device, and Page makes "/get" answer the page held in state.
    enum Kind { State, Status, Down, Page } kind = State;
    std::string state;  // State: the device's state text; Page: the page "/get" answers
    int status = 0;     // Status: the device answers this
};

// Fields a case leaves out stay empty. EmptyReplyEmptiesTheList therefore expects no positions, no
// error, an empty LastState and an empty last reply.
struct ReplyCase {
    const char* name;
    std::vector<Step> steps;
    // After the last step:
    std::vector<int> positions;
    // Checked unit by unit: true means each unit still points at the button set after the first
    // step, so the unit objects were kept rather than rebuilt.
    bool recordsKept = true;  // the units of the first reply are still the list's records
    std::vector<std::string> changes;
    // These are in the order onError fired. The last one must also be what Error() holds
    // afterwards.
    std::vector<std::string> errors;  // Error at each onError
    std::string lastState;
    // Left empty by the cases whose last step fails, so a failed DoGet is expected to answer empty
    // text.
    std::string lastReply;  // DoGet's answer at the last step
};

// Builders for the table. A status of 0 means no forced status, and the loop passes 0 to
// setForcedStatus for every non-Status step.
Step state(std::string s) {
    return {Step::State, std::move(s), 0};
}
Step status(int code) {
    return {Step::Status, {}, code};
}
Step down() {
    return {Step::Down, {}, 0};
}
// The fake device builds a web page of the given size. It is kept in Step::state, which for a Page
// step is what "/get" answers.
Step page(std::size_t size) {
    return {Step::Page, kq::fakes::FakeSwitchDevice::webPage(size), 0};
}

// Error texts of replies that are no switch state.
std::string tooLong(int characters) {
    return "reply is not a switch state (" + std::to_string(characters) +
           " characters, a device has at most 64 units)";
}
// Expected for the 15 KiB and 8 MiB pages, which pass the 4096-byte bound. The 2 KiB page stays
// under it, so it gets tooLong instead.
std::string tooLarge() {
    return "reply is larger than the 4096 bytes a device sends";
}
// The position is 1-based. "<b>1</b>" fails at character 1, shown as '<', and "01\x01" fails at
// character 3, shown as U+0001.
std::string badCharacter(int at, const std::string& shown) {
    return "reply is not a switch state (character " + std::to_string(at) + " is " + shown + ")";
}

// In these cases '0' becomes position 1 and every other accepted character becomes position 2,
// including '1', CR, LF, 'x', blank and tab. "0x 1\t" thus gives {1,2,2,2,2}, while the control
// character \x01 is refused.
const ReplyCase kReplyCases[] = {
    {.name = "FourUnits",
     .steps = {state("0101")},
     .positions = {1, 2, 1, 2},
     .changes = {"0101"},
     .lastState = "0101",
     .lastReply = "0101"},
    {.name = "SameReplyFiresNothing",
     .steps = {state("0101"), state("0101")},
     .positions = {1, 2, 1, 2},
     .changes = {"0101"},
     .lastState = "0101",
     .lastReply = "0101"},
    {.name = "SameLengthKeepsTheRecords",
     .steps = {state("0101"), state("1101")},
     .positions = {2, 2, 1, 2},
     .changes = {"0101", "1101"},
     .lastState = "1101",
     .lastReply = "1101"},
    {.name = "OtherLengthRebuilds",
     .steps = {state("0101"), state("010")},
     .positions = {1, 2, 1},
     .recordsKept = false,
     .changes = {"0101", "010"},
     .lastState = "010",
     .lastReply = "010"},
    {.name = "LineEndsAreUnitsInPosition2",
     .steps = {state("01\r\n")},
     .positions = {1, 2, 2, 2},
     .changes = {"01\r\n"},
     .lastState = "01\r\n",
     .lastReply = "01\r\n"},
    {.name = "EmptyReplyEmptiesTheList",
     .steps = {state("0101"), state("")},
     .recordsKept = false,
     .changes = {"0101", ""}},
    {.name = "Status404KeepsUnitsAndLastState",
     .steps = {state("0101"), status(404)},
     .positions = {1, 2, 1, 2},
     .changes = {"0101"},
     .errors = {"404"},
     .lastState = "0101"},
    {.name = "DeadDeviceGivesError0",
     .steps = {state("0101"), down()},
     .positions = {1, 2, 1, 2},
     .changes = {"0101"},
     .errors = {"0"},
     .lastState = "0101"},
    {.name = "EqualReplyAfterAFailureFiresNothing",
     .steps = {state("0101"), status(500), state("0101")},
     .positions = {1, 2, 1, 2},
     .changes = {"0101"},
     .errors = {"500"},
     .lastState = "0101",
     .lastReply = "0101"},
    // Replies that are no switch state fail like a failed request: no unit, no change.
    {.name = "WebPageKeepsTheUnits",
     .steps = {state("0101"), page(2 * 1024)},
     .positions = {1, 2, 1, 2},
     .changes = {"0101"},
     .errors = {tooLong(2 * 1024)},
     .lastState = "0101"},
    {.name = "WebPageFirstMakesNoUnits", .steps = {page(2 * 1024)}, .errors = {tooLong(2 * 1024)}},
    // Longer than any reply of a device: refused as soon as it passes the bound, unread.
    {.name = "LongPageIsRefusedUnread",
     .steps = {state("0101"), page(15 * 1024)},
     .positions = {1, 2, 1, 2},
     .changes = {"0101"},
     .errors = {tooLarge()},
     .lastState = "0101"},
    {.name = "HugePageIsRefusedUnread", .steps = {page(8 * 1024 * 1024)}, .errors = {tooLarge()}},
    {.name = "SixtyFourUnitsAreAState",
     .steps = {state(std::string(64, '1'))},
     .positions = std::vector<int>(64, 2),
     .changes = {std::string(64, '1')},
     .lastState = std::string(64, '1'),
     .lastReply = std::string(64, '1')},
    {.name = "SixtyFiveCharactersAreNot",
     .steps = {state("0101"), state(std::string(65, '0'))},
     .positions = {1, 2, 1, 2},
     .changes = {"0101"},
     .errors = {tooLong(65)},
     .lastState = "0101"},
    {.name = "ShortMarkupIsNoState",
     .steps = {state("0101"), state("<b>1</b>")},
     .positions = {1, 2, 1, 2},
     .changes = {"0101"},
     .errors = {badCharacter(1, "'<'")},
     .lastState = "0101"},
    {.name = "ControlCharacterIsNoState",
     .steps = {state("0101"), state(std::string("01\x01", 3))},
     .positions = {1, 2, 1, 2},
     .changes = {"0101"},
     .errors = {badCharacter(3, "U+0001")},
     .lastState = "0101"},
    {.name = "BlanksAndOtherCharactersArePosition2",
     .steps = {state("0x 1\t")},
     .positions = {1, 2, 2, 2, 2},
     .changes = {"0x 1\t"},
     .lastState = "0x 1\t",
     .lastReply = "0x 1\t"},
};

// Runs one ReplyCase per instance against the fixture's fake device and poller.
class PollerReplies : public DeviceTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(PollerReplies, ApplyOnTheUiThread) {
    const ReplyCase& c = GetParam();
    // The poller is not started, so every DoGet below runs on this thread.
    makePoller();
    // Only its address matters: it marks which unit objects existed after the first reply.
    QObject button;  // stands in for a switch button on the first reply's units
    QString reply;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        // Status and page are reset on every step, so each applies to its own step only. In
        // EqualReplyAfterAFailureFiresNothing the 500 hits the second request and the third gets
        // "0101" again.
        device.setForcedStatus(step.kind == Step::Status ? step.status : 0);
        device.setGetPage(step.kind == Step::Page ? step.state : std::string());
        if (step.kind == Step::State) device.setState(step.state);
        // With the device stopped nothing answers, and DeadDeviceGivesError0 expects error "0".
        if (step.kind == Step::Down) device.stop();
        // Overwritten on each step, so only the last step's answer is compared.
        reply = poller->DoGet();
        // Marking the units after the first step only lets the checks tell kept units (same
        // length) from rebuilt ones (other length or empty).
        if (i == 0) {
            // The units are reached through withUnits, both here and in the checks below.
            poller->withUnits([&](const TObjectList<tKQZUnit>& units) {
                for (tKQZUnit* unit : units) unit->UIObject = &button;
            });
        }
    }
    EXPECT_EQ(reply.toStdString(), c.lastReply);
    EXPECT_EQ(positions(), c.positions);
    poller->withUnits([&](const TObjectList<tKQZUnit>& units) {
        // idx is 1-based and must equal the unit's place in the list, whether or not the list was
        // rebuilt.
        for (qsizetype i = 0; i < units.count(); ++i) {
            EXPECT_EQ(units.at(i)->idx(), i + 1);
            EXPECT_EQ(units.at(i)->UIObject == &button, c.recordsKept) << "unit " << i + 1;
        }
    });
    // One change per differing state: repeats, failures and refused replies add none.
    EXPECT_EQ(changesSeen(), c.changes);
    EXPECT_EQ(errorsSeen(), c.errors);
    EXPECT_EQ(poller->LastState().toStdString(), c.lastState);
    // Error() is compared only when an error was expected, against the last one.
    if (!c.errors.empty()) {
        EXPECT_EQ(poller->Error().toStdString(), c.errors.back());
    }
}

// Each instance is named after its case, e.g. PollerReplies/FourUnits.
INSTANTIATE_TEST_SUITE_P(FakeDevice, PollerReplies, ::testing::ValuesIn(kReplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The fake device answers a toggle with the state after it: unit 2 of "0101" flips, giving "0001".
TEST_F(DeviceTest, ToggleRequestsTheUnitAndLogsIt) {
    makePoller();
    device.setState("0101");
    EXPECT_EQ(poller->DoGet(), "0101");
    EXPECT_EQ(poller->Toggle("2"), "0001");
    EXPECT_EQ(device.log().entries(), (std::vector<std::string>{"/get", "/toggle?2"}));
    // Toggle does not apply its reply to the units. They keep the "0101" positions until the next
    // state is read.
    EXPECT_EQ(positions(), (std::vector<int>{1, 2, 1, 2})) << "only the next state shows it";
    // The tKQZ log must carry a record starting with "toggle" that holds the full URL, and a
    // record that is exactly the reply.
    const std::string url = device.baseUrl() + "toggle?2";
    bool loggedUrl = false, loggedReply = false;
    for (const LogRecord& r : capture.records()) {
        if (r.logClass != "tKQZ") continue;
        // rfind from position 0 is a starts-with test.
        if (r.text.rfind("toggle", 0) == 0 && r.text.find(url) != std::string::npos)
            loggedUrl = true;
        if (r.text == "0001") loggedReply = true;
    }
    EXPECT_TRUE(loggedUrl);
    EXPECT_TRUE(loggedReply);
}

// The device has two units, so unit 7 is answered with 400. The toggle yields empty text, sets
// Error and fires onError once.
TEST_F(DeviceTest, AFailedToggleAnswersEmptyText) {
    makePoller();
    device.setState("01");
    EXPECT_EQ(poller->Toggle("7"), "");
    EXPECT_EQ(poller->Error(), "400");
    EXPECT_EQ(errorsSeen(), std::vector<std::string>{"400"});
}

TEST_F(DeviceTest, DoinfoFillsTheDevice) {
    makePoller();
    const QString reply = poller->Doinfo();
    EXPECT_FALSE(reply.isEmpty());
    // The MAC and info text come from the fake device's /csinfo answer.
    EXPECT_EQ(poller->Device()->mac(), "02:00:00:00:4b:5a");
    EXPECT_EQ(poller->Device()->GetInfo(), "KQZ fake switch");

    // A failing device rather than a stopped one: another test's server may take a freed port.
    device.setForcedStatus(503);
    EXPECT_EQ(poller->Doinfo(), "");
    EXPECT_EQ(poller->Device()->mac(), "02:00:00:00:4b:5a") << "a failure leaves it";
}

// A server whose every answer is "not json": Doinfo still returns the body as its reply and fires
// no onError, but no MAC is filled in.
TEST_F(DeviceTest, ACsinfoReplyThatIsNotJsonStillCounts) {
    kq::http::HttpServer odd;
    odd.setHandler([](const kq::http::ServerRequest&, kq::http::ServerReply& reply) {
        reply.body = "not json";
    });
    ASSERT_TRUE(odd.start());
    // The settings must point at this server before makePoller.
    settings.setport(odd.port());
    makePoller();
    EXPECT_EQ(poller->Doinfo(), "not json");
    EXPECT_EQ(poller->Device()->mac(), "");
    EXPECT_TRUE(errorsSeen().empty());
}

// The URL follows the settings after the poller is made: changing host and port changes
// GR()->URL() at once.
TEST_F(DeviceTest, RequestsGoToTheHostAndPortOfTheSettings) {
    makePoller();
    EXPECT_EQ(poller->GR()->URL(), "http://127.0.0.1:" + QString::number(device.port()) + "/");
    settings.sethost("192.0.2.7");
    settings.setport(80);
    EXPECT_EQ(poller->GR()->URL(), "http://192.0.2.7:80/");
}

// ---- the poller thread ---------------------------------------------------------------------

TEST_F(DeviceTest, PollMS1500PausesTwoWholeSeconds) {
    // 1500 ms is paused as two one-second steps.
    settings.setPollMS(1500);
    tKQZ* p = TXLoopThread::create<tKQZ>(&settings);
    poller = p;
    EXPECT_EQ(p->WaitMS(), 1500);
    // This shortens the real time per step but not the count, so the test runs fast.
    p->setSleepStep(5ms);  // each step still counts as one second
    p->Start();
    // The third "/get" comes after a full pause between passes, so SleepsInLastWait has been
    // measured.
    ASSERT_TRUE(device.log().waitForCount(3, 5s));
    EXPECT_EQ(p->SleepsInLastWait(), 2);
}

// With PollMS 0 the thread makes one pass and ends, which WaitFor reports within 5 s.
TEST_F(DeviceTest, PollMS0PollsOnce) {
    settings.setPollMS(0);
    tKQZ* p = TXLoopThread::create<tKQZ>(&settings);
    poller = p;
    p->Start();
    ASSERT_TRUE(p->WaitFor(5s));
    EXPECT_EQ(device.log().entries(), std::vector<std::string>{"/get"});
    EXPECT_EQ(p->LoopCount(), 1);
    EXPECT_EQ(p->LastState(), "0101");
}

// With a 10 s step, freeing within kFreeBound shows the kill woke the pause. A log of one entry
// shows no second poll ran.
TEST_F(DeviceTest, KillEndsThePauseAtOnce) {
    settings.setPollMS(60000);
    tKQZ* p = TXLoopThread::create<tKQZ>(&settings);
    p->setSleepStep(10s);  // a kill that did not wake the pause would wait out this step
    p->Start();
    ASSERT_TRUE(device.log().waitForCount(1, 5s));
    // Freeing must start only once the poller is in its pause, not still in its first request.
    ASSERT_TRUE(waitUntil([&] { return p->Waiting(); }));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(kq::core::freeServing(p, 5s));
    EXPECT_LT(std::chrono::steady_clock::now() - started, kFreeBound);
    EXPECT_EQ(device.log().size(), 1u);
}

// The device holds "/get" for 10 s. Freeing must return within kFreeBound, fire no onError and log
// no error record, and the poller must log "abandoned" at the normal level.
TEST_F(DeviceTest, FreeingAbandonsAPollHeldByTheDevice) {
    settings.setPollMS(60000);
    tKQZ* p = makePoller();
    device.setDelay(10s);  // twice the request time-out
    p->Start();
    ASSERT_TRUE(device.log().waitFor("/get", 5s));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(kq::core::freeServing(p, 5s));
    // Cleared once freeServing has handled it.
    poller = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - started, kFreeBound);
    EXPECT_TRUE(errorsSeen().empty()) << "stopping is not the device's failure";
    bool loggedNormal = false;
    for (const LogRecord& r : capture.records()) {
        if (r.logClass != "tKQZ") continue;
        EXPECT_NE(r.level, static_cast<int>(toRecordLevel(xError))) << r.text;
        if (r.level == static_cast<int>(toRecordLevel(xNormal)) &&
            r.text.find("abandoned") != std::string::npos)
            loggedNormal = true;
    }
    EXPECT_TRUE(loggedNormal);
}

// setkill stops only the poller's own loop: a Toggle running on another thread still gets its
// reply and raises no error.
TEST_F(DeviceTest, StoppingThePollerLeavesAToggleOnAnotherThreadRunning) {
    tKQZ* p = makePoller();  // never started: every request is another thread's
    device.setState("0101");
    device.setDelay(500ms);
    auto toggle = std::async(std::launch::async, [p] { return p->Toggle("2"); });
    ASSERT_TRUE(device.log().waitFor("/toggle?2", 5s));
    p->setkill(true);
    ASSERT_EQ(toggle.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(toggle.get(), "0001");
    EXPECT_TRUE(errorsSeen().empty());
}

TEST_F(DeviceTest, AToggleWaitsForAPollInFlight) {
    settings.setPollMS(60000);
    tKQZ* p = TXLoopThread::create<tKQZ>(&settings);
    poller = p;
    device.setState("0101");
    device.setDelay(1000ms);
    p->Start();
    ASSERT_TRUE(device.log().waitFor("/get", 5s));
    // The poll is now held in the device. Had the toggle not waited for it, the device would
    // flip unit 2 first and the poll would answer the flipped state.
    device.setDelay(0ms);
    // The toggle answers "0001" only after the held poll. LastState "0101" and the log order show
    // the poll went first.
    EXPECT_EQ(p->Toggle("2"), "0001");
    ASSERT_TRUE(waitUntil([&] { return !p->LastState().isEmpty(); }));
    EXPECT_EQ(p->LastState(), "0101");
    EXPECT_EQ(device.log().entries(), (std::vector<std::string>{"/get", "/toggle?2"}));
}

// ---- connecting in the background ----------------------------------------------------------

// Records the sleeps of the pause before each pass after the first.
class PauseRecorder : public tKQZ {
public:
    using tKQZ::tKQZ;

    // Returns a copy under the lock, because the poller thread appends while the test thread
    // reads.
    std::vector<int> sleeps() const {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }

protected:
    // Runs on the poller thread. LoopCount() > 1 skips the first pass, which has no pause before
    // it.
    void Work() override {
        if (LoopCount() > 1) {
            std::lock_guard lock(mutex_);
            sleeps_.push_back(SleepsInLastWait());
        }
        tKQZ::Work();
    }

private:
    mutable std::mutex mutex_;
    std::vector<int> sleeps_;
};

// With the device down every try fails. The first seven pauses double from 1 s and stop at 30 s.
TEST_F(DeviceTest, ConnectingPausesGrowFromOneToThirtySeconds) {
    device.stop();
    auto* p = makePoller<PauseRecorder>();
    p->setSleepStep(1ms);  // each step still counts as one second
    p->StartConnecting(true);
    ASSERT_TRUE(waitUntil([&] {
        // Serving the queued onError hand-overs keeps the poller from staying blocked in a
        // hand-over, as kqz_handover_test shows it can.
        service.serve();  // the failed tries' onError
        return p->sleeps().size() >= 7;
    }));
    const std::vector<int> sleeps = p->sleeps();
    // The first pass only waits; each try after it doubles the pause up to 30 s.
    EXPECT_EQ(std::vector<int>(sleeps.begin(), sleeps.begin() + 7),
              (std::vector<int>{1, 2, 4, 8, 16, 30, 30}));
    // Still trying: the device never came up.
    EXPECT_TRUE(p->Connecting());
    // Every failed try reports error "0", the code for no answer.
    for (const std::string& error : errorsSeen()) EXPECT_EQ(error, "0");
}

// Counts onConnected calls. It is atomic because the test thread reads it while handlers run.
struct ConnectedProbe {
    std::atomic<int> count{0};
    void onConnected(QObject*) { ++count; }
};

class Connecting : public DeviceTest, public ::testing::WithParamInterface<bool> {};

// The parameter is StartConnecting's poll flag. With true the poller goes on to "/get" and keeps
// its 60 s pause; with false it ends after "/csinfo".
TEST_P(Connecting, TheDeviceThatComesUpIsConnectedThenPolledOrLeftToTheUi) {
    const bool poll = GetParam();
    settings.setPollMS(60000);
    device.stop();
    tKQZ* p = makePoller();
    ConnectedProbe probe;
    // txNotifyEvent binds the probe's member function as the poller's onConnected handler.
    p->onConnected = txNotifyEvent(&probe, &ConnectedProbe::onConnected);
    p->setSleepStep(5ms);
    p->StartConnecting(poll);
    // Two tries find nothing listening before the device comes up.
    ASSERT_TRUE(waitUntil([&] {
        service.serve();
        return errorsSeen().size() >= 2;
    }));
    ASSERT_TRUE(device.restart());
    ASSERT_TRUE(waitUntil([&] {
        service.serve();
        // Connected exactly once and, when polling, the first change served.
        return probe.count == 1 && (!poll || !changesSeen().empty());
    }));

    EXPECT_FALSE(p->Connecting());
    EXPECT_EQ(p->Device()->mac(), "02:00:00:00:4b:5a");
    if (poll) {
        EXPECT_EQ(changesSeen(), std::vector<std::string>{"0101"});
        // Connecting reads "/csinfo" once, then the first poll reads "/get".
        EXPECT_EQ(device.log().entries(), (std::vector<std::string>{"/csinfo", "/get"}));
        EXPECT_EQ(p->WaitMS(), 60000);
    } else {
        EXPECT_TRUE(p->WaitFor(5s)) << "the thread ends: the UI reads the state";
        EXPECT_EQ(device.log().entries(), std::vector<std::string>{"/csinfo"});
        EXPECT_TRUE(changesSeen().empty());
    }
    EXPECT_EQ(probe.count, 1);
}

INSTANTIATE_TEST_SUITE_P(Poll, Connecting, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Polls" : "Ends"; });

// A connect try held 10 s in "/csinfo" must also be cut short by freeing, within kFreeBound and
// without an onError.
TEST_F(DeviceTest, FreeingStopsATryInFlight) {
    tKQZ* p = makePoller();
    device.setDelay(10s);  // twice the request time-out
    p->setSleepStep(5ms);
    p->StartConnecting(true);
    ASSERT_TRUE(device.log().waitFor("/csinfo", 5s));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(kq::core::freeServing(p, 5s));
    poller = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - started, kFreeBound);
    EXPECT_TRUE(errorsSeen().empty()) << "stopping is not the device's failure";
}

// The error handler of a worker's request, run on the UI thread: it starts a toggle on another
// thread, which can only finish if the poller released its request lock before handing over.
struct LockProbe {
    // Set from the test thread before the worker starts; toggle and its results are written only
    // inside onError.
    tKQZ* poller = nullptr;
    std::thread::id uiThread;
    bool ranOnUi = false;
    bool toggleDone = false;
    QString toggleReply{};
    std::future<QString> toggle{};

    // The 3 s bound turns a lock still held by the worker into toggleDone false rather than a
    // hang. Toggling unit 1 of "01" answers "11".
    void onError(QObject*) {
        ranOnUi = std::this_thread::get_id() == uiThread;
        toggle = std::async(std::launch::async, [p = poller] { return p->Toggle("1"); });
        toggleDone = toggle.wait_for(3s) == std::future_status::ready;
        if (toggleDone) toggleReply = toggle.get();
    }
};

// The worker's request to an unknown path gets 404. Its onError is queued for this thread and
// served exactly once below.
TEST_F(DeviceTest, OnErrorIsHandedOverAfterTheRequestLockIsReleased) {
    makePoller();
    device.setState("01");
    LockProbe probe{poller, std::this_thread::get_id()};
    poller->onError = txNotifyEvent(&probe, &LockProbe::onError);

    std::thread worker([&] {
        auto rq = poller->GR();
        rq->setURL(rq->URL() + "nothing-here");
        // ExecRequest reports the 404 as false.
        EXPECT_FALSE(poller->ExecRequest(*rq));
    });
    // The worker is blocked in its hand-over until service.serve() runs the handler here.
    ASSERT_TRUE(waitUntil([&] { return service.pending() > 0; }));
    EXPECT_EQ(service.serve(), 1);
    // Joined only after serving, since the worker's ExecRequest returns only once its hand-over is
    // done.
    worker.join();

    EXPECT_TRUE(probe.ranOnUi);
    EXPECT_TRUE(probe.toggleDone);
    EXPECT_EQ(probe.toggleReply, "11");
    EXPECT_EQ(poller->Error(), "404");
}

}  // namespace
