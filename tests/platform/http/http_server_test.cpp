#include "platform/http/http_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "curl_suite.h"
#include "platform/http/execute.h"
#include "support/thread_names.h"

using namespace std::chrono_literals;
using kq::http::execute;
using kq::http::HttpServer;
using kq::http::Request;
using kq::http::ServerOptions;
using kq::http::ServerReply;
using kq::http::ServerRequest;

namespace {

class HttpServerTest : public CurlSuite {
protected:
    // Every request carries a Content-Type line, text/plain by default, so only the form case
    // below has its body read as fields.
    kq::http::Result send(const HttpServer& server, const std::string& target,
                          std::string method = "GET", std::string body = {},
                          std::string contentType = "text/plain") {
        Request r;
        r.headerLines.push_back("Content-Type: " + contentType);
        r.method = std::move(method);
        r.url = "http://127.0.0.1:" + std::to_string(server.port()) + target;
        r.body = std::move(body);
        r.timeouts.connect = 2000ms;
        r.timeouts.total = 5000ms;
        return execute(r);
    }
};

// path is percent-decoded ("/a%20b" gives "/a b") while target and query stay raw. Each param
// value is decoded, "y=%41" giving "A". Header look-up ignores case ("host"), and REMOTE_ADDR is
// not offered as a header.
TEST_F(HttpServerTest, HandlerSeesTheRequestAsSent) {
    HttpServer server;
    ServerRequest seen;
    server.setHandler([&](const ServerRequest& rq, ServerReply& rp) {
        seen = rq;
        rp.status = 201;
        rp.body = "made";
        rp.contentType = "application/json";
        rp.headers.emplace_back("X-Reply", "yes");
    });
    ASSERT_TRUE(server.start());
    const auto result = send(server, "/a%20b?x=1&y=%41", "POST", "payload");
    ASSERT_TRUE(result.ok()) << result.failure.message;
    EXPECT_EQ(result.response->status, 201);
    EXPECT_EQ(result.response->body, "made");
    EXPECT_EQ(result.response->header("Content-Type"), "application/json");
    EXPECT_EQ(result.response->header("X-Reply"), "yes");

    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/a%20b?x=1&y=%41");
    EXPECT_EQ(seen.path, "/a b");
    EXPECT_EQ(seen.query, "x=1&y=%41");
    ASSERT_EQ(seen.params.size(), 2u);
    EXPECT_EQ(seen.params[1], (std::pair<std::string, std::string>{"y", "A"}));
    EXPECT_EQ(seen.body, "payload");
    EXPECT_EQ(seen.remoteAddress, "127.0.0.1");
    EXPECT_GT(seen.remotePort, 0);
    EXPECT_TRUE(seen.header("REMOTE_ADDR").empty());
    EXPECT_FALSE(seen.header("host").empty());

    // A form body adds its fields to the query items.
    ASSERT_TRUE(
        send(server, "/f?q=1", "POST", "a=1&b=%C3%A4", "application/x-www-form-urlencoded").ok());
    EXPECT_EQ(seen.body, "a=1&b=%C3%A4");
    // Body fields come before query fields: a and b, then q. "%C3%A4" is decoded into its two
    // bytes.
    EXPECT_EQ(seen.params, (std::vector<std::pair<std::string, std::string>>{
                               {"a", "1"}, {"b", "\xC3\xA4"}, {"q", "1"}}));
}

// The request threads and the accept thread show as "HTTP server" (docs/map.md, threads).
TEST_F(HttpServerTest, ItsThreadsAreNamedHttpServer) {
    // threadName reads the name of the thread that runs the handler; at least two threads carry
    // the name, one accepting and one serving the request.
    HttpServer server;
    std::string handlerThread;
    server.setHandler([&](const ServerRequest&, ServerReply& rp) {
        handlerThread = threadName(::gettid());
        rp.status = 200;
    });
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(send(server, "/").ok());
    EXPECT_EQ(handlerThread, "HTTP server");
    EXPECT_GE(countThreadsNamed("HTTP server"), 2) << "accept and request";
}

TEST_F(HttpServerTest, FailuresInsideTheServerBecomeStatusCodes) {
    struct Case {
        std::string name;
        bool withHandler;
        bool handlerThrows;
        std::size_t bodySize;
        long status;
    };
    // A fresh server per row, since maxBodyBytes is fixed when the server is built. 64 bytes pass
    // and 65 give 413; no handler gives 404; a throwing handler gives 500; a handler that sets
    // only body gives 200.
    const std::vector<Case> cases = {
        {"no handler", false, false, 0, 404},
        {"handler throws", true, true, 0, 500},
        {"body at the cap", true, false, 64, 200},
        {"body over the cap", true, false, 65, 413},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerOptions options;
        options.maxBodyBytes = 64;
        HttpServer server(options);
        if (c.withHandler) {
            const bool throws = c.handlerThrows;
            server.setHandler([throws](const ServerRequest&, ServerReply& rp) {
                if (throws) throw std::runtime_error("boom");
                rp.body = "ok";
            });
        }
        ASSERT_TRUE(server.start());
        const auto result = send(server, "/p", "POST", std::string(c.bodySize, 'b'));
        ASSERT_TRUE(result.ok()) << result.failure.message;
        EXPECT_EQ(result.response->status, c.status);
    }
}

TEST_F(HttpServerTest, StopsAndListensAgainOnTheSamePort) {
    HttpServer server;
    server.setHandler([](const ServerRequest&, ServerReply& rp) { rp.body = "up"; });
    ASSERT_TRUE(server.start());
    const int port = server.port();
    ASSERT_GT(port, 0);

    server.stop();
    EXPECT_FALSE(server.running());
    const auto down = send(server, "/");
    ASSERT_FALSE(down.ok());
    EXPECT_EQ(down.failure.kind, kq::http::TransportFailure::Kind::Connect);

    // start(port) binds the port just freed by stop; errorText is printed if that fails.
    ASSERT_TRUE(server.start(port)) << server.errorText();
    EXPECT_EQ(server.port(), port);
    const auto up = send(server, "/");
    ASSERT_TRUE(up.ok()) << up.failure.message;
    EXPECT_EQ(up.response->body, "up");
}

// A second server on a port in use fails, reports why and is not running. A running server refuses
// a second start.
TEST_F(HttpServerTest, PortInUseIsRefused) {
    HttpServer first;
    ASSERT_TRUE(first.start());
    HttpServer second;
    EXPECT_FALSE(second.start(first.port()));
    EXPECT_FALSE(second.errorText().empty());
    EXPECT_FALSE(second.running());
    EXPECT_FALSE(first.start()) << "a running server does not start twice";
}

TEST_F(HttpServerTest, StopRightAfterStartEnds) {
    // The accept loop must not outlive a stop that comes before it has begun.
    HttpServer server;
    // Twenty quick start/stop pairs, so the race between stop and the accept loop has many chances
    // to appear.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(server.start());
        server.stop();
    }
    EXPECT_FALSE(server.running());
}

// The handler waits up to about 5 s (5000 sleeps of 1 ms) for the stop to begin, then calls
// running() and port() while stop waits for it. The test needs stop to allow those calls without
// deadlock, with running() already false by then.
TEST_F(HttpServerTest, HandlerMayAskTheServerWhileItStops) {
    HttpServer server;
    std::promise<void> entered;
    std::atomic<bool> stopping{false};
    std::atomic<bool> sawStopping{false};
    server.setHandler([&](const ServerRequest&, ServerReply& rp) {
        entered.set_value();
        for (int i = 0; i < 5000 && !stopping; ++i) std::this_thread::sleep_for(1ms);
        sawStopping = !server.running();
        rp.body = std::to_string(server.port());
    });
    ASSERT_TRUE(server.start());
    auto reply = std::async(std::launch::async, [&] { return send(server, "/"); });
    ASSERT_EQ(entered.get_future().wait_for(5s), std::future_status::ready);
    stopping = true;
    server.stop();  // waits for the handler, which reads running() and port() meanwhile
    EXPECT_TRUE(sawStopping);
    ASSERT_EQ(reply.wait_for(10s), std::future_status::ready);
    reply.get();
}

TEST_F(HttpServerTest, MissingTlsFilesAreReported) {
    ServerOptions options;
    options.certFile = "/nonexistent/cert.pem";
    options.keyFile = "/nonexistent/key.pem";
    HttpServer server(options);
    // start fails when the certificate and key files cannot be read, and errorText says why.
    EXPECT_FALSE(server.start());
    EXPECT_FALSE(server.errorText().empty());
}

}  // namespace
