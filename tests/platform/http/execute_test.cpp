/*
 * Exercises kq::http::execute against a local HttpEchoServer, whose JSON reply reports the method,
 * target, body and header list it received, so each test can compare what was sent with what
 * arrived. ExecuteTest starts the echo server before every test and builds requests with a 2 s
 * connect bound and a 5 s total bound. Single tests then tighten timeouts, swap the URL, or attach
 * onHead, bodySink or a cancel flag before calling execute. Every outcome is read through Result:
 * ok() with a response for any HTTP status, or a TransportFailure whose kind, status and message
 * are checked.
 */
#include "platform/http/execute.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "curl_suite.h"
#include "fakes/http_echo_server.h"

using namespace std::chrono_literals;
using kq::fakes::HttpEchoServer;
using kq::http::execute;
using kq::http::Request;
using kq::http::Result;
using Kind = kq::http::TransportFailure::Kind;

namespace {

// Counts header fields in the echo whose name matches case-insensitively. echo["headers"] is read
// as a list of [name, value] pairs, so a header sent twice counts 2.
int headerCount(const nlohmann::json& echo, const std::string& name) {
    int n = 0;
    for (const auto& field : echo["headers"]) {
        if (kq::http::equalsIgnoringCase(field[0].get<std::string>(), name)) ++n;
    }
    return n;
}

// Returns the value of the first matching field, or an empty string when none matches, so a
// missing header and an empty value look alike; headerCount tells them apart.
std::string headerValue(const nlohmann::json& echo, const std::string& name) {
    for (const auto& field : echo["headers"]) {
        if (kq::http::equalsIgnoringCase(field[0].get<std::string>(), name)) return field[1];
    }
    return {};
}

// Gets a port from a started echo server and stops it again, so the port has no listener unless
// something else binds it in between.
int closedPort() {
    HttpEchoServer gone;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void.
    EXPECT_TRUE(gone.start());
    const int port = gone.port();
    gone.stop();
    return port;
}

class ExecuteTest : public CurlSuite {
protected:
    // ASSERT in SetUp ends the test when the echo server cannot start, so no case runs against a
    // missing server.
    void SetUp() override { ASSERT_TRUE(echo_.start()); }

    // target is appended to baseUrl, and every target here begins with "/". The bounds keep a
    // broken case from holding the suite for long.
    Request request(std::string method, const std::string& target) {
        Request r;
        r.method = std::move(method);
        r.url = echo_.baseUrl() + target;
        r.timeouts.connect = 2000ms;
        r.timeouts.total = 5000ms;
        return r;
    }

    HttpEchoServer echo_;
};

struct ExchangeCase {
    std::string name;
    std::string method;
    std::string target;
    std::vector<std::string> headerLines;
    std::string body;
    long status;
    std::string expectTarget;
    // A header sent twice would arrive twice.
    std::vector<std::pair<std::string, std::string>> expectHeaders;  // each must arrive once
};

// Table-driven: each row goes through execute and its echoed JSON is checked. Rows with 404 and
// 503 still expect ok(), because a reply with any status is not a transport failure.
TEST_F(ExecuteTest, RequestsReachTheServerAsSent) {
    const std::vector<ExchangeCase> cases = {
        {"get with query", "GET", "/x?a=1&b=2", {}, "", 200, "/x?a=1&b=2", {}},
        {"not found status is a reply", "GET", "/status/404", {}, "", 404, "/status/404", {}},
        {"server error status is a reply", "GET", "/status/503", {}, "", 503, "/status/503", {}},
        {"post json body",
         "POST",
         "/post",
         {"Content-Type: application/json; charset=utf-8"},
         "{\"name\":\"Gr\xC3\xBC\xC3\x9F"
         "e\"}",
         200,
         "/post",
         {{"Content-Type", "application/json; charset=utf-8"}}},
        {"put with bearer",
         "PUT",
         "/put",
         {"Authorization: Bearer t0k3n", "X-Extra: 1"},
         "{}",
         200,
         "/put",
         {{"Authorization", "Bearer t0k3n"}, {"X-Extra", "1"}}},
        {"put with empty body", "PUT", "/put", {}, "", 200, "/put", {{"Content-Length", "0"}}},
        {"delete", "DELETE", "/d", {}, "", 200, "/d", {}},
        {"agent and connection lines",
         "GET",
         "/h",
         {"User-Agent: PostmanRuntime/7.26.5", "Connection: keep-alive"},
         "",
         200,
         "/h",
         {{"User-Agent", "PostmanRuntime/7.26.5"}, {"Connection", "keep-alive"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Request r = request(c.method, c.target);
        r.headerLines = c.headerLines;
        r.body = c.body;
        const Result result = execute(r);
        // ASSERT returns from the whole test, so a transport failure stops the remaining rows
        // before response is dereferenced.
        ASSERT_TRUE(result.ok()) << result.failure.message;
        EXPECT_EQ(result.response->status, c.status);
        // The reply's content type is the echo server's own, not the request's: the "post json
        // body" row sends a charset parameter but gets plain "application/json" back.
        EXPECT_EQ(result.response->header("content-type"), "application/json");
        const auto echo = nlohmann::json::parse(result.response->body);
        EXPECT_EQ(echo["method"], c.method);
        EXPECT_EQ(echo["target"], c.expectTarget);
        // GET rows send no body, so the echo must be empty. For "put with empty body" the empty
        // body must still arrive, with exactly one "Content-Length: 0".
        EXPECT_EQ(echo["body"], c.method == "GET" ? "" : c.body);
        // Exactly one field per expected name, with the exact value: a caller's User-Agent or
        // Connection line must not arrive next to another field of the same name.
        for (const auto& [name, value] : c.expectHeaders) {
            EXPECT_EQ(headerCount(echo, name), 1) << name;
            EXPECT_EQ(headerValue(echo, name), value) << name;
        }
    }
}

// reason is the reason phrase of the status line, e.g. "Not Found" for 404. A non-empty
// Content-Length shows the headers come from the reply.
TEST_F(ExecuteTest, ReplyReasonAndHeadersAreThoseOfTheReply) {
    const Result result = execute(request("GET", "/status/404"));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.response->reason, "Not Found");
    EXPECT_FALSE(result.response->header("Content-Length").empty());
}

// One stalled-reply case: total and stall are the timeouts to set, and the elapsed time must fall
// in [atLeast, bound).
struct FailureCase {
    std::string name;
    std::string target;
    std::chrono::milliseconds total;
    std::chrono::seconds stall;
    std::chrono::milliseconds atLeast;
    std::chrono::milliseconds bound;  // well before the server's delay ends
};

// Both rows ask for a 10 s delay. The first ends on the 500 ms total bound. The second sets total
// to 0, which must not end the wait, and relies on the 1 s lowSpeedTime. atLeast sits a little
// below each limit to allow for clock slack.
TEST_F(ExecuteTest, SlowRepliesFailInAboutTheTimeOut) {
    const std::vector<FailureCase> cases = {
        {"total time-out", "/delay/10000", 500ms, 0s, 400ms, 4000ms},
        {"stall limit without total time-out", "/delay/10000", 0ms, 1s, 900ms, 5000ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Request r = request("GET", c.target);
        r.timeouts.total = c.total;
        r.timeouts.lowSpeedTime = c.stall;
        const auto started = std::chrono::steady_clock::now();
        const Result result = execute(r);
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.failure.kind, Kind::Timeout) << result.failure.message;
        // Status 0 means no status line arrived before the time-out.
        EXPECT_EQ(result.failure.status, 0);
        EXPECT_LT(took, c.bound);
        EXPECT_GE(took, c.atLeast);
    }
}

// timeouts.stall takes milliseconds, where lowSpeedTime above takes whole seconds. With total 0,
// only the 200 ms stall limit can end the 10 s wait.
TEST_F(ExecuteTest, StallLimitInMillisecondsEndsAWaitForTheReply) {
    Request r = request("GET", "/delay/10000");
    r.timeouts.total = 0ms;
    r.timeouts.stall = 200ms;
    const auto started = std::chrono::steady_clock::now();
    const Result result = execute(r);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.failure.kind, Kind::Timeout) << result.failure.message;
    // The exact wording, including the 200, is checked, so any change to the message text fails
    // here.
    EXPECT_EQ(result.failure.message, "no data moved for 200 ms");
    EXPECT_GE(took, 200ms);
    EXPECT_LT(took, 3000ms);
}

// For a 404 and a 200 alike, onHead must fire once, with status and reason, before the first body
// piece. The sink records "body" only once, however many pieces arrive.
TEST_F(ExecuteTest, HeadIsShownOnceBeforeTheBody) {
    for (const std::string target : {"/status/404", "/x"}) {
        SCOPED_TRACE(target);
        Request r = request("GET", target);
        std::vector<std::string> events;
        r.onHead = [&](const kq::http::Response& head) {
            events.push_back("head " + std::to_string(head.status) + " " + head.reason);
        };
        r.bodySink = [&](std::string_view) {
            // events.back() relies on onHead having already pushed its entry.
            if (events.back() != "body") events.push_back("body");
            return true;
        };
        const Result result = execute(r);
        ASSERT_TRUE(result.ok()) << result.failure.message;
        const std::string head = target == "/x" ? "head 200 OK" : "head 404 Not Found";
        EXPECT_EQ(events, (std::vector<std::string>{head, "body"}));
    }
}

// A refused connection must give kind Connect, status 0 because no reply arrived, and a message
// saying why.
TEST_F(ExecuteTest, ClosedPortIsATransportFailureWithoutStatus) {
    Request r = request("GET", "/x");
    r.url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/x";
    const Result result = execute(r);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.failure.kind, Kind::Connect);
    EXPECT_EQ(result.failure.status, 0);
    EXPECT_FALSE(result.failure.message.empty());
}

// Both proxy variables point at a closed port, so the request succeeds only if execute ignores
// them. They are unset before any ASSERT, so a failure cannot leave them set for later tests.
TEST_F(ExecuteTest, ProxyFromTheEnvironmentIsIgnored) {
    const std::string deadProxy = "http://127.0.0.1:" + std::to_string(closedPort());
    setenv("http_proxy", deadProxy.c_str(), 1);
    setenv("ALL_PROXY", deadProxy.c_str(), 1);
    const Result result = execute(request("GET", "/via-proxy?"));
    unsetenv("http_proxy");
    unsetenv("ALL_PROXY");
    ASSERT_TRUE(result.ok()) << result.failure.message;
    EXPECT_EQ(result.response->status, 200);
}

// Every row must fail before any byte leaves. Bad bytes in headers or methods give Invalid; file
// and ftp URLs give Other.
TEST_F(ExecuteTest, UnsafeRequestsAreRefusedBeforeSending) {
    struct Case {
        std::string name;
        std::string method;
        std::vector<std::string> headerLines;
        std::string url;  // empty: the echo server
        Kind kind;
    };
    const std::vector<Case> cases = {
        {"line break in a header value", "GET", {"X-A: 1\r\nX-Injected: 2"}, "", Kind::Invalid},
        {"bare line feed in a header", "GET", {"X-A: 1\nX-Injected: 2"}, "", Kind::Invalid},
        {"NUL in a header", "GET", {std::string("X-A: 1\0X", 8)}, "", Kind::Invalid},
        {"request smuggled in the method",
         "GET / HTTP/1.1\r\nHost: x\r\n\r\nGET",
         {},
         "",
         Kind::Invalid},
        {"blank in the method", "PO ST", {}, "", Kind::Invalid},
        {"empty method", "", {}, "", Kind::Invalid},
        {"file scheme", "GET", {}, "file:///etc/hostname", Kind::Other},
        {"ftp scheme", "GET", {}, "ftp://127.0.0.1/x", Kind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Request r = request(c.method, "/unsafe");
        r.headerLines = c.headerLines;
        if (!c.url.empty()) r.url = c.url;
        const Result result = execute(r);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.failure.kind, c.kind) << kq::http::kindName(result.failure.kind);
        EXPECT_FALSE(result.failure.message.empty());
    }
    // The echo log counts the requests the server received; 0 shows that all eight rows were
    // refused locally.
    EXPECT_EQ(echo_.log().size(), 0u) << "nothing reached the server";
}

// The cap of 16 bytes is smaller than the echo's JSON, which repeats the long target. Status 200
// shows the failure keeps the status line already read.
TEST_F(ExecuteTest, ReplyBodyLargerThanTheCapFails) {
    Request r = request("GET", "/some/longer/path/than/sixteen/bytes");
    r.maxBodyBytes = 16;
    const Result result = execute(r);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.failure.kind, Kind::TooLarge);
    EXPECT_EQ(result.failure.status, 200);  // the status line had arrived
}

// With a sink set, the body goes to the sink and response->body stays empty. A sink that returns
// false ends the transfer with kind Write.
TEST_F(ExecuteTest, BodySinkTakesTheBodyAndCanAbort) {
    std::string collected;
    Request r = request("GET", "/sink");
    r.bodySink = [&](std::string_view piece) {
        collected.append(piece);
        return true;
    };
    const Result taken = execute(r);
    ASSERT_TRUE(taken.ok());
    EXPECT_TRUE(taken.response->body.empty());
    EXPECT_EQ(nlohmann::json::parse(collected)["target"], "/sink");

    r.bodySink = [](std::string_view) { return false; };
    const Result refused = execute(r);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure.kind, Kind::Write);
}

// Rows: the flag is set from another thread once the server has logged the request, set before
// execute is called, or never set. arrived is the expected log size: 0 when the flag is already
// set, since nothing may be sent then.
TEST_F(ExecuteTest, ACancelFlagAbandonsTheRequest) {
    struct Case {
        std::string name;
        std::string target;
        bool setBeforeSending;
        bool setWhileWaiting;  // once the server holds the request
        bool ok;
        std::size_t arrived;  // requests the server saw
    };
    const std::vector<Case> cases = {
        {"set while the reply is delayed", "/delay/10000", false, true, false, 1},
        {"set before sending", "/x", true, false, false, 0},
        {"never set", "/x", false, false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server lives for the whole test, so its log is cleared before each row to count only
        // that row's requests.
        echo_.log().clear();
        std::atomic<bool> cancel{c.setBeforeSending};
        Request r = request("GET", c.target);
        r.cancel = &cancel;
        std::optional<std::chrono::steady_clock::time_point> setAt;
        std::thread setter;
        if (c.setWhileWaiting) {
            // The setter sets the flag only after the request has reached the server, so the
            // cancel acts on a transfer in flight. setAt records when the flag was set.
            setter = std::thread([&] {
                // The delay holds the request well past this wait's bound.
                EXPECT_TRUE(echo_.log().waitForCount(1, 3000ms));
                setAt = std::chrono::steady_clock::now();
                cancel = true;
            });
        }
        const Result result = execute(r);
        const auto ended = std::chrono::steady_clock::now();
        // Joined before any ASSERT can return, because destroying a joinable std::thread calls
        // std::terminate.
        if (setter.joinable()) setter.join();
        ASSERT_EQ(result.ok(), c.ok) << result.failure.message;
        EXPECT_EQ(echo_.log().size(), c.arrived);
        if (c.ok) {
            EXPECT_EQ(result.response->status, 200);
            continue;
        }
        EXPECT_EQ(result.failure.kind, Kind::Cancelled) << result.failure.message;
        EXPECT_EQ(result.failure.status, 0);
        EXPECT_FALSE(result.failure.message.empty());
        // Well before the 5 s time-out that an unseen flag would wait for.
        if (setAt) {
            // Measured from the moment the flag was set, not from the start of execute.
            EXPECT_LT(ended - *setAt, 2s);
        }
    }
}

// Same set-up as ExecuteTest, but the echo server is built with HttpEchoServerOptions{true}; the
// tests below reach it over https and use echo_.certFile().
class ExecuteTlsTest : public CurlSuite {
protected:
    void SetUp() override { ASSERT_TRUE(echo_.start()); }
    HttpEchoServer echo_{kq::fakes::HttpEchoServerOptions{true}};
};

// Without caFile the server's certificate is refused. With echo_.certFile() as caFile it is
// accepted at 127.0.0.1. At "localhost" the same trusted certificate is refused, so the host name
// is checked too. Each refusal must be kind Tls.
TEST_F(ExecuteTlsTest, OnlyATrustedCertificateForTheHostIsAccepted) {
    struct Case {
        std::string name;
        std::string host;
        bool trustTestCa;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"untrusted self-signed certificate", "127.0.0.1", false, false},
        {"trusted certificate", "127.0.0.1", true, true},
        {"trusted certificate for another host", "localhost", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built by hand, because request() always targets echo_.baseUrl(), while here the scheme
        // and host vary.
        Request r;
        r.url = "https://" + c.host + ":" + std::to_string(echo_.port()) + "/secure";
        r.timeouts.connect = 2000ms;
        r.timeouts.total = 5000ms;
        if (c.trustTestCa) r.tls.caFile = echo_.certFile();
        const Result result = execute(r);
        ASSERT_EQ(result.ok(), c.accepted) << result.failure.message;
        if (c.accepted) {
            EXPECT_EQ(result.response->status, 200);
        } else {
            EXPECT_EQ(result.failure.kind, Kind::Tls) << result.failure.message;
        }
    }
}

}  // namespace
