// The HTTP core's client against the loopback echo server, and its server side against the
// client.
#include "app/device/http_core.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/device/http_in.h"
#include "app/device/kqz_device.h"
#include "fakes/http_echo_server.h"
#include "platform/http/curl_suite.h"
#include "support/log_capture.h"

using kq::device::EHttpCancelled;
using kq::device::EHttpFailure;

namespace {

using namespace std::chrono_literals;

// Picks which of the core's four request methods a row calls.
enum class Verb { Get, Post, Put, PostQS };

// One row of the echo-server table. Fields left at their defaults are neither set up nor checked,
// so a row states only what it cares about.
struct CoreCase {
    const char* name;
    Verb verb = Verb::Get;
    std::string path{};  // after the echo server's base URL
    // Sent through request.Add. The rows show them ending up in the query of a GET, in the form
    // body of a form post, and not in the target of a JSON post.
    std::vector<std::pair<QString, QString>> items{};
    // coreHeaders go on the core and requestHeaders on the request.
    // HeadersDifferingInCaseSendOneLine expects a name given in both, in different case, to reach
    // the server once.
    QStringList coreHeaders{};
    QStringList requestHeaders{};
    QString body{};
    // Handed only to RequestPut. When it is set, the test also searches every log record for it.
    QString token{};
    QString charset{};  // the core's clientCharset
    // The server is started and then stopped, so the URL names a real port that nothing listens
    // on.
    bool closedPort = false;
    // The echo server speaks TLS with a certificate the core has not been given.
    // TrustedCertificateFromTheCAFileIsAccepted is the other half of this case.
    bool tlsUntrusted = false;
    std::chrono::milliseconds totalTimeout{0};  // 0: the core's own
    // Expected:
    bool fails = false;
    // Checked against both request.rCode() and the code carried by the exception. 0 means no
    // status line was received.
    int rCode = -1;        // checked when not -1
    std::string target{};  // as the echo server saw it, when set
    // Each named header must reach the server exactly once, with this value. A header sent twice
    // fails the check.
    std::vector<std::pair<std::string, std::string>> headersOnce{};  // name (any case), value
    std::vector<std::string> headersAbsent{};
    std::string echoedBody{};             // when set
    // An upper bound on how long the call takes, so a time-out that does not fire shows up as a
    // failure.
    std::chrono::milliseconds within{0};  // the call ends within this, when set
};

// One header's values as the echo server received them, the name compared without case.
std::vector<std::string> headerValues(const nlohmann::json& echo, const std::string& name) {
    // The echo reply's "headers" is an array of [name, value] pairs. Every match is collected, so
    // a duplicated header shows as more than one value.
    std::vector<std::string> values;
    // The comparison goes through QString because std::string has no case-insensitive compare.
    for (const auto& pair : echo.at("headers")) {
        if (QString::fromStdString(pair.at(0).get<std::string>())
                .compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
            values.push_back(pair.at(1).get<std::string>());
    }
    return values;
}

// PutSendsOnlyTheBearerLine expects a PUT to drop both the core's and the request's own headers.
// Form fields are percent-encoded: a space becomes %20 and "&" becomes %26. With ISO-8859-1 the
// form is encoded in that charset and the Content-Type names it. An unknown charset leaves UTF-8
// and adds no charset parameter. A JSON body stays UTF-8 whatever clientCharset says, and a GET
// gets no Content-Type at all.
const CoreCase kCases[] = {
    {.name = "GetWithQueryItems",
     .path = "/x",
     .items = {{"a", "1"}, {"b", "2"}},
     .rCode = 200,
     .target = "/x?a=1&b=2",
     .headersOnce = {{"User-Agent", "PostmanRuntime/7.26.5"}, {"Connection", "keep-alive"}}},
    {.name = "Status404Raises", .path = "/status/404", .fails = true, .rCode = 404},
    {.name = "ClosedPortRaisesWithNoStatus",
     .path = "/x",
     .closedPort = true,
     .fails = true,
     .rCode = 0},
    {.name = "HeadersDifferingInCaseSendOneLine",
     .path = "/h",
     .coreHeaders = {"X-Test: one"},
     .requestHeaders = {"x-test: one", "X-Own: mine"},
     .rCode = 200,
     .headersOnce = {{"X-Test", "one"}, {"X-Own", "mine"}}},
    {.name = "PutSendsOnlyTheBearerLine",
     .verb = Verb::Put,
     .path = "/p",
     .coreHeaders = {"X-Core: c"},
     .requestHeaders = {"X-Req: r"},
     .body = R"({"k":1})",
     .token = "s3cr3t-token",
     .headersOnce = {{"Authorization", "Bearer s3cr3t-token"}},
     .headersAbsent = {"X-Core", "X-Req"},
     .echoedBody = R"({"k":1})"},
    {.name = "PostSendsUtf8Json",
     .verb = Verb::Post,
     .path = "/post",
     .items = {{"ignored", "1"}},
     .body = QString::fromUtf8(R"({"name":"Grüße €"})"),
     .target = "/post",
     .headersOnce = {{"Content-Type", "application/json; charset=utf-8"}},
     .echoedBody = R"({"name":"Grüße €"})"},
    {.name = "PostQSSendsEncodedFormFields",
     .verb = Verb::PostQS,
     .path = "/form",
     .items = {{"a", "1"}, {"b", "x y&z"}},
     .headersOnce = {{"Content-Type", "application/x-www-form-urlencoded"}},
     .echoedBody = "a=1&b=x%20y%26z"},
    {.name = "CharsetEncodesAndNamesTheFormFields",
     .verb = Verb::PostQS,
     .path = "/form",
     .items = {{"name", QString::fromUtf8("Grüße")}},
     .charset = "ISO-8859-1",
     .headersOnce = {{"Content-Type", "application/x-www-form-urlencoded; charset=ISO-8859-1"}},
     .echoedBody = "name=Gr%FC%DFe"},
    {.name = "UnknownCharsetLeavesTheFormInUtf8",
     .verb = Verb::PostQS,
     .path = "/form",
     .items = {{"name", QString::fromUtf8("Grüße")}},
     .charset = "x-no-such-charset",
     .headersOnce = {{"Content-Type", "application/x-www-form-urlencoded"}},
     .echoedBody = "name=Gr%C3%BC%C3%9Fe"},
    {.name = "CharsetLeavesJsonInUtf8",
     .verb = Verb::Post,
     .path = "/post",
     .body = QString::fromUtf8(R"({"name":"Grüße"})"),
     .charset = "ISO-8859-1",
     .headersOnce = {{"Content-Type", "application/json; charset=utf-8"}},
     .echoedBody = R"({"name":"Grüße"})"},
    {.name = "CharsetGivesAGetNoContentType",
     .path = "/x",
     .charset = "ISO-8859-1",
     .rCode = 200,
     .headersAbsent = {"Content-Type"}},
    {.name = "SlowReplyFailsWithinTheTimeOut",
     .path = "/delay/5000",
     .totalTimeout = 300ms,
     .fails = true,
     .rCode = 0,
     .within = 2000ms},
    {.name = "UntrustedCertificateIsRefused",
     .path = "/x",
     .tlsUntrusted = true,
     .fails = true,
     .rCode = 0},
};

// Combines the shared CurlSuite setup with the CoreCase parameter.
class HttpCoreTable : public CurlSuite, public ::testing::WithParamInterface<CoreCase> {};

TEST_P(HttpCoreTable, Request) {
    const CoreCase& c = GetParam();
    // Collects every log record written during the call; used below to look for the token.
    LogCapture capture;
    kq::fakes::HttpEchoServer server(kq::fakes::HttpEchoServerOptions{.tls = c.tlsUntrusted});
    ASSERT_TRUE(server.start());
    // The base URL is taken before any stop, so the closed-port row still has the port number.
    std::string base = server.baseUrl();
    if (c.closedPort) server.stop();

    tHTTPCore core("test");
    core.setCustomHeaders(c.coreHeaders);
    core.clientCharset = c.charset;
    // Only a positive time-out replaces the core's own; 0 leaves tHTTPCore::kTotalTimeout in
    // force.
    if (c.totalTimeout.count() > 0) core.clientTotalTimeout = c.totalTimeout;
    int replies = 0;
    // Counts reply events. A success must raise exactly one, and a failure none.
    core.OnRequestReply = [&](THttpRequest&) { ++replies; };

    THttpRequest request;
    request.setURL(QString::fromStdString(base + c.path));
    for (const auto& [name, value] : c.items) request.Add(name, value);
    request.CustomHeaders = c.requestHeaders;
    request.setPostData(c.body);

    const auto started = std::chrono::steady_clock::now();
    // Holds a value only if EHttpFailure was thrown; the value is the exception's rCode. Other
    // exceptions are not caught and fail the test.
    std::optional<int> raised;
    try {
        switch (c.verb) {
            case Verb::Get:
                core.RequestGet(request);
                break;
            case Verb::Post:
                core.RequestPost(request);
                break;
            case Verb::Put:
                core.RequestPut(request, c.token);
                break;
            case Verb::PostQS:
                core.RequestPostQS(request);
                break;
        }
    } catch (const EHttpFailure& e) {
        raised = e.rCode();
    }
    // Only the request call is timed; server start-up and the checks below are not.
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(raised.has_value(), c.fails);
    // A row with -1 has no expected status.
    if (c.rCode != -1) {
        EXPECT_EQ(request.rCode(), c.rCode);
        if (raised) {
            EXPECT_EQ(*raised, c.rCode);
        }
    }
    if (c.within.count() > 0) {
        EXPECT_LT(took, c.within);
    }
    // A failed request must leave neither a reply event nor a stored response. No JSON checks
    // follow, so the test returns here.
    if (c.fails) {
        EXPECT_EQ(replies, 0);
        EXPECT_FALSE(request.HasResponse());
        return;
    }
    EXPECT_EQ(replies, 1);
    // GetRJO gives null for anything that is not a JSON object, so the assertion prints the raw
    // reply when the echo came back in another shape.
    const nlohmann::json& echo = request.GetRJO();
    ASSERT_TRUE(echo.is_object()) << request.RString().toStdString();
    if (!c.target.empty()) {
        EXPECT_EQ(echo.at("target"), c.target);
    }
    for (const auto& [name, value] : c.headersOnce)
        EXPECT_EQ(headerValues(echo, name), std::vector<std::string>{value}) << name;
    for (const auto& name : c.headersAbsent) EXPECT_TRUE(headerValues(echo, name).empty()) << name;
    if (!c.echoedBody.empty()) {
        EXPECT_EQ(echo.at("body"), c.echoedBody);
    }
    // The token must appear in neither the text nor the data of any record. sawHeaders requires
    // that a record starting with "headers" was written, so the leak check cannot pass merely
    // because nothing was logged.
    if (!c.token.isEmpty()) {
        bool sawHeaders = false;
        for (const kq::log::LogRecord& r : capture.records()) {
            // The record's data is raw bytes; it is copied into a string so find can search it.
            const std::string data(r.data.begin(), r.data.end());
            EXPECT_EQ(r.text.find(c.token.toStdString()), std::string::npos) << r.text;
            EXPECT_EQ(data.find(c.token.toStdString()), std::string::npos) << data;
            if (r.text.rfind("headers", 0) == 0) sawHeaders = true;
        }
        EXPECT_TRUE(sawHeaders) << "PUT logs its header list";
    }
}

INSTANTIATE_TEST_SUITE_P(EchoServer, HttpCoreTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class HttpCore : public CurlSuite {};

// The same TLS echo server as the untrusted row. With clientCAFile pointing at the server's
// certificate, the GET succeeds.
TEST_F(HttpCore, TrustedCertificateFromTheCAFileIsAccepted) {
    kq::fakes::HttpEchoServer server(kq::fakes::HttpEchoServerOptions{.tls = true});
    ASSERT_TRUE(server.start());
    tHTTPCore core("test");
    core.clientCAFile = QString::fromStdString(server.certFile());
    THttpRequest request;
    request.setURL(QString::fromStdString(server.baseUrl() + "/tls"));
    core.RequestGet(request);
    EXPECT_EQ(request.rCode(), 200);
    EXPECT_EQ(request.GetRJO().at("target"), "/tls");
}

// NewHTTP is called fresh for each check, so it reads the current client settings. A connect
// time-out of 0 and a negative total are both replaced by the core's defaults, so no request runs
// without a limit.
TEST_F(HttpCore, EveryRequestHasFiniteTimeOuts) {
    tHTTPCore core("test");
    EXPECT_EQ(core.NewHTTP().timeouts.connect, tHTTPCore::kConnectTimeout);
    EXPECT_EQ(core.NewHTTP().timeouts.total, tHTTPCore::kTotalTimeout);
    core.clientConnectTimeout = 0ms;  // "no limit" to the client underneath
    core.clientTotalTimeout = -1ms;
    EXPECT_EQ(core.NewHTTP().timeouts.connect, tHTTPCore::kConnectTimeout);
    EXPECT_EQ(core.NewHTTP().timeouts.total, tHTTPCore::kTotalTimeout);
}

// The flag is already set before any call, so every verb must throw EHttpCancelled and store no
// response. An empty server log proves no request went out. The atomic is owned by the test and
// must outlive each request that points at it.
TEST_F(HttpCore, EveryVerbHonoursTheRequestsCancelFlag) {
    kq::fakes::HttpEchoServer server;
    ASSERT_TRUE(server.start());
    tHTTPCore core("test");
    int replies = 0;
    core.OnRequestReply = [&](THttpRequest&) { ++replies; };
    const std::atomic<bool> cancel{true};
    const std::vector<std::pair<const char*, std::function<void(THttpRequest&)>>> verbs = {
        {"get", [&](THttpRequest& r) { core.RequestGet(r); }},
        {"post", [&](THttpRequest& r) { core.RequestPost(r); }},
        {"put", [&](THttpRequest& r) { core.RequestPut(r, "t"); }},
        {"form post", [&](THttpRequest& r) { core.RequestPostQS(r); }},
    };
    for (const auto& [name, run] : verbs) {
        SCOPED_TRACE(name);
        THttpRequest request;
        request.setURL(QString::fromStdString(server.baseUrl() + "/cancelled"));
        request.Cancel = &cancel;
        EXPECT_THROW(run(request), EHttpCancelled);
        EXPECT_FALSE(request.HasResponse());
    }
    EXPECT_EQ(replies, 0);
    EXPECT_EQ(server.log().size(), 0u) << "nothing was sent";
}

TEST_F(HttpCore, IgnoresTheProxyOfTheEnvironment) {
    kq::fakes::HttpEchoServer server;
    ASSERT_TRUE(server.start());
    const char* names[] = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"};
    for (const char* name : names) setenv(name, "http://127.0.0.1:1", 1);
    tHTTPCore core("test");
    THttpRequest request;
    request.setURL(QString::fromStdString(server.baseUrl() + "/direct"));
    EXPECT_NO_THROW(core.RequestGet(request));
    for (const char* name : names) unsetenv(name);
    EXPECT_EQ(request.rCode(), 200);
}

// getfile returns true once the whole reply is saved. A failing status must leave an existing file
// untouched, leave no stray file in the directory, and create nothing at a path that did not
// exist.
TEST_F(HttpCore, GetfileReplacesTheFileOnlyWhenTheWholeReplyArrived) {
    kq::fakes::HttpEchoServer server;
    ASSERT_TRUE(server.start());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("saved.json");
    tHTTPCore core("test");

    EXPECT_TRUE(core.getfile(QString::fromStdString(server.baseUrl() + "/first"), target));
    QFile first(target);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const nlohmann::json saved = nlohmann::json::parse(first.readAll().toStdString());
    EXPECT_EQ(saved.at("target"), "/first");
    // Closed before the next download and reopened afterwards, so the check reads what is on disk
    // after the failed call.
    first.close();

    EXPECT_THROW(core.getfile(QString::fromStdString(server.baseUrl() + "/status/500"), target),
                 EHttpFailure);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(nlohmann::json::parse(first.readAll().toStdString()).at("target"), "/first");
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"saved.json"});

    const QString fresh = dir.filePath("never.json");
    EXPECT_THROW(core.getfile(QString::fromStdString(server.baseUrl() + "/status/404"), fresh),
                 EHttpFailure);
    EXPECT_FALSE(QFile::exists(fresh));
}

// ---- the server side ----------------------------------------------------------------------

class HttpCoreServer : public CurlSuite {
protected:
    // Port 0 lets the system choose a port, which Port() reports once the server is active. The
    // expected results show the "/API" stub matching "/api" in the URL and EndPoint() returning
    // the rest in lower case ("/api/Status" gives "status"). Requests that are not GETs are
    // answered with their body, a "|", and their decoded fields joined by commas.
    void SetUp() override {
        server.setEndpointStub("/API");
        server.setPort(0);
        server.OnRequestIn = [](THttpIn& in) {
            if (in.Command == "GET" && in.EndPoint() == "device") {
                tKQZDevice device;
                device.setmac("02:00:00:00:00:01");
                device.setInfo("served");
                in.SendJson(&device);
            } else if (in.Command == "GET") {
                in.SendJson({{"endpoint", in.EndPoint().toStdString()},
                             {"query", in.QueryParams.join(",").toStdString()}});
            } else {
                in.SendString(in.Data->RString() + "|" + in.Data->Params.join(","));
            }
        };
        server.setActive(true);
        // An assertion failure in SetUp ends the test before its body runs.
        ASSERT_TRUE(server.Active());
        base = "http://127.0.0.1:" + QString::number(server.Port());
    }

    // Members are built in declaration order, so the capture exists before either core and records
    // their logs from the start.
    LogCapture capture;
    tHTTPCore server{"server"};
    tHTTPCore client{"client"};
    QString base;
};

// The value is added with encoding on ("a b" goes out as a%20b), and the server's handler sees it
// decoded as "x=a b". ServerIP reports the address followed by the port in brackets.
TEST_F(HttpCoreServer, AnswersAGetThroughTheRequestEvent) {
    THttpRequest request;
    request.setURL(base + "/api/Status");
    request.Add("x", "a b", true);
    client.RequestGet(request);
    EXPECT_EQ(request.rCode(), 200);
    EXPECT_EQ(request.GetRJO(), (nlohmann::json{{"endpoint", "status"}, {"query", "x=a b"}}));
    EXPECT_EQ(server.ServerIP(), "127.0.0.1[" + QString::number(server.Port()) + "]");
}

// SendJson of the device sends the object's published properties; the unset AOG property comes
// back as an empty string.
TEST_F(HttpCoreServer, AnswersWithAnObjectsPublishedProperties) {
    THttpRequest request;
    request.setURL(base + "/api/device");
    client.RequestGet(request);
    EXPECT_EQ(request.GetRJO(),
              (nlohmann::json{{"AOG", ""}, {"info", "served"}, {"mac", "02:00:00:00:00:01"}}));
}

// The fields arrive decoded, so the "&" inside b's value appears bare in both the body and the
// field list.
TEST_F(HttpCoreServer, AnswersAFormPostWithItsDecodedFields) {
    THttpRequest request;
    request.setURL(base + "/api/form");
    request.Add("a", "1");
    request.Add("b", "x y&z");
    client.RequestPostQS(request);
    EXPECT_EQ(request.RString(), "a=1&b=x y&z|a=1,b=x y&z");
}

// A 2 MiB body must be refused with status 413, and ADD_FAILURE records the case where it is
// taken. A 5000-byte body is accepted. No record may contain the whole body, and a "PostData "
// record must exist, so only the head of the body is logged.
TEST_F(HttpCoreServer, CapsRequestBodiesAndLogsOnlyTheirHead) {
    THttpRequest big;
    big.setURL(base + "/api/big");
    big.setPostData(QString(2 * 1024 * 1024, 'a'));
    try {
        client.RequestPost(big);
        ADD_FAILURE() << "a body over the cap was taken";
    } catch (const EHttpFailure& e) {
        EXPECT_EQ(e.rCode(), 413);
    }

    const std::string body(5000, 'b');
    THttpRequest post;
    post.setURL(base + "/api/post");
    post.setPostData(QString::fromStdString(body));
    client.RequestPost(post);
    EXPECT_TRUE(post.RString().startsWith("bbbb"));
    bool sawPostData = false;
    for (const kq::log::LogRecord& r : capture.records()) {
        EXPECT_EQ(r.text.find(body), std::string::npos) << "a whole body was logged";
        if (r.text.rfind("PostData ", 0) == 0) sawPostData = true;
    }
    EXPECT_TRUE(sawPostData);
}

// Once switched off, the server reports no address, and a GET to the old port fails with no status
// (rCode 0).
TEST_F(HttpCoreServer, StopsListeningWhenSwitchedOff) {
    server.setActive(false);
    EXPECT_FALSE(server.Active());
    EXPECT_TRUE(server.ServerIP().isEmpty());
    THttpRequest request;
    request.setURL(base + "/api/x");
    EXPECT_THROW(client.RequestGet(request), EHttpFailure);
    EXPECT_EQ(request.rCode(), 0);
}

}  // namespace
