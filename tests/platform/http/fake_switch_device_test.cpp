/*
 * Drives FakeSwitchDevice through real requests made with execute: its device paths (get, toggle,
 * csinfo), its request log, and admin paths under _fake/ that set its state, a forced status and a
 * reply delay. The fixture starts the device before each test, and send() builds a request to
 * baseUrl with a chosen method, body and total timeout. The state is a string that get returns
 * byte for byte and toggle?N changes. Further tests check a delayed reply against a short timeout,
 * and that stop and restart keep the port and the state.
 */
#include "fakes/fake_switch_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "curl_suite.h"
#include "platform/http/execute.h"

using namespace std::chrono_literals;
using kq::fakes::FakeSwitchDevice;
using kq::http::execute;
using kq::http::Request;
using kq::http::Result;

namespace {

class FakeSwitchDeviceTest : public CurlSuite {
protected:
    void SetUp() override { ASSERT_TRUE(device_.start()); }

    // Paths are given without a leading "/", and the log records them with one, e.g. "get" logs as
    // "/get".
    Result send(const std::string& path, std::string method = "GET", std::string body = {},
                std::chrono::milliseconds total = 5000ms) {
        Request r;
        r.method = std::move(method);
        r.url = device_.baseUrl() + path;
        r.body = std::move(body);
        r.timeouts.connect = 2000ms;
        r.timeouts.total = total;
        return execute(r);
    }

    FakeSwitchDevice device_;
};

// Worked toggles on "0101": toggle?2 flips the second character, giving "0001"; toggle?1 gives
// "1101"; toggle?4 gives "0100", so N counts from 1. toggle?0 and toggle?5 (past the four
// characters), toggle?x, an empty number and "+1" give 400 and leave the state as it was. The
// state is returned as is, even "\r\n" or empty.
TEST_F(FakeSwitchDeviceTest, AnswersTheDeviceProtocol) {
    struct Case {
        std::string state;
        std::string path;
        long status;
        std::string body;  // checked for 2xx replies
        std::string stateAfter;
    };
    const std::vector<Case> cases = {
        {"0101", "get", 200, "0101", "0101"},
        {"01\r\n", "get", 200, "01\r\n", "01\r\n"},
        {"", "get", 200, "", ""},
        {"0101", "toggle?2", 200, "0001", "0001"},
        {"0101", "toggle?1", 200, "1101", "1101"},
        {"0101", "toggle?4", 200, "0100", "0100"},
        {"0101", "toggle?0", 400, "", "0101"},
        {"0101", "toggle?5", 400, "", "0101"},
        {"0101", "toggle?x", 400, "", "0101"},
        {"0101", "toggle?", 400, "", "0101"},
        {"0101", "toggle?+1", 400, "", "0101"},
        {"0101", "nothing", 404, "", "0101"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " on \"" + c.state + "\"");
        device_.setState(c.state);
        const Result result = send(c.path);
        ASSERT_TRUE(result.ok()) << result.failure.message;
        EXPECT_EQ(result.response->status, c.status);
        // Bodies of non-2xx replies are not checked.
        if (c.status == 200) {
            EXPECT_EQ(result.response->body, c.body);
        }
        EXPECT_EQ(device_.state(), c.stateAfter);
    }
}

// csinfo returns the second and third constructor fields as "mac" and "info", in that order, with
// the quotes inside info escaped in the JSON.
TEST_F(FakeSwitchDeviceTest, CsinfoNamesMacThenInfo) {
    FakeSwitchDevice named({"0", "aa:bb:cc:dd:ee:ff", "Desk \"left\"", "127.0.0.1"});
    ASSERT_TRUE(named.start());
    Request r;
    r.url = named.baseUrl() + "csinfo";
    const Result result = execute(r);
    ASSERT_TRUE(result.ok()) << result.failure.message;
    EXPECT_EQ(result.response->body, R"({"mac":"aa:bb:cc:dd:ee:ff","info":"Desk \"left\""})");
    EXPECT_EQ(result.response->header("Content-Type"), "application/json");
}

// Requests under _fake/ never enter the log. waitFor comes before entries() so that the check
// waits for the last entry to be recorded.
TEST_F(FakeSwitchDeviceTest, LogHoldsDeviceRequestsInOrderWithoutAdminPaths) {
    send("csinfo");
    send("get");
    send("_fake/log");
    send("toggle?2");
    EXPECT_TRUE(device_.log().waitFor("/toggle?2", 2000ms));
    EXPECT_EQ(device_.log().entries(), (std::vector<std::string>{"/csinfo", "/get", "/toggle?2"}));

    const Result text = send("_fake/log");
    ASSERT_TRUE(text.ok());
    // The log as text: one entry per line, each ending in "\n".
    EXPECT_EQ(text.response->body, "/csinfo\n/get\n/toggle?2\n");

    send("_fake/clear-log");
    // The log is checked at once, without waitFor, so clear-log must have emptied it before its
    // reply arrived.
    EXPECT_EQ(device_.log().size(), 0u);
    // The next device request starts the log afresh: the clearing request is not in it.
    send("get");
    EXPECT_TRUE(device_.log().waitFor("/get", 2000ms));
    EXPECT_EQ(device_.log().entries(), (std::vector<std::string>{"/get"}));
}

// Each admin step is followed by a plain get that shows its effect. status?404 makes get answer
// 404, and status?0 lifts that again. status?99, status?x and delay?-1 are refused with 400 and
// change nothing. Both POST and PUT on _fake/state set the state, and GET on it returns the state.
TEST_F(FakeSwitchDeviceTest, AdminPathsDriveTheDevice) {
    struct Step {
        std::string method;
        std::string path;
        std::string body;
        long adminStatus;
        long getStatus;  // what "get" answers afterwards
        std::string getBody;
    };
    const std::vector<Step> steps = {
        {"POST", "_fake/state", "1100", 200, 200, "1100"},
        {"GET", "_fake/status?404", "", 200, 404, ""},
        {"GET", "_fake/status?0", "", 200, 200, "1100"},
        {"GET", "_fake/status?99", "", 400, 200, "1100"},
        {"GET", "_fake/status?x", "", 400, 200, "1100"},
        {"GET", "_fake/delay?-1", "", 400, 200, "1100"},
        {"PUT", "_fake/state", "010\r\n", 200, 200, "010\r\n"},
        {"GET", "_fake/nothing", "", 404, 200, "010\r\n"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.method + " " + s.path);
        const Result admin = send(s.path, s.method, s.body);
        ASSERT_TRUE(admin.ok()) << admin.failure.message;
        EXPECT_EQ(admin.response->status, s.adminStatus);
        const Result get = send("get");
        ASSERT_TRUE(get.ok()) << get.failure.message;
        EXPECT_EQ(get.response->status, s.getStatus);
        EXPECT_EQ(get.response->body, s.getBody);
    }
    const Result state = send("_fake/state");
    ASSERT_TRUE(state.ok());
    EXPECT_EQ(state.response->body, "010\r\n");
}

// A 3000 ms delay against a 300 ms total bound gives Timeout, and the log shows the request still
// reached the device.
TEST_F(FakeSwitchDeviceTest, DelayedReplyOutlastsAShortTimeOut) {
    const Result set = send("_fake/delay?3000");
    ASSERT_TRUE(set.ok());
    const Result slow = send("get", "GET", {}, 300ms);
    ASSERT_FALSE(slow.ok());
    EXPECT_EQ(slow.failure.kind, kq::http::TransportFailure::Kind::Timeout);
    EXPECT_TRUE(device_.log().waitFor("/get", 1000ms));
}

// The device holds get for 30 s, so stop must cut that wait: stop returns within 5 s, and the
// request in flight ends within 10 s. A get while stopped must fail with Connect. restart must
// come back on the same port with the state "0011" set before the stop.
TEST_F(FakeSwitchDeviceTest, StopCutsADelayShortAndRestartKeepsPortAndState) {
    device_.setState("0011");
    device_.setDelay(30s);
    auto inFlight =
        std::async(std::launch::async, [this] { return send("get", "GET", {}, 20000ms); });
    ASSERT_TRUE(device_.log().waitFor("/get", 5000ms));

    const int port = device_.port();
    const auto started = std::chrono::steady_clock::now();
    device_.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    // A bounded wait, so a hang fails the test; a future from std::async also blocks in its
    // destructor until the task ends.
    ASSERT_EQ(inFlight.wait_for(10s), std::future_status::ready);
    inFlight.get();  // answered or cut: either is fine, it must not hang

    const Result down = send("get");
    ASSERT_FALSE(down.ok());
    EXPECT_EQ(down.failure.kind, kq::http::TransportFailure::Kind::Connect);

    // The delay is reset so the get after restart is answered at once.
    device_.setDelay(0ms);
    ASSERT_TRUE(device_.restart());
    EXPECT_EQ(device_.port(), port);
    const Result up = send("get");
    ASSERT_TRUE(up.ok()) << up.failure.message;
    EXPECT_EQ(up.response->body, "0011");
}

}  // namespace
