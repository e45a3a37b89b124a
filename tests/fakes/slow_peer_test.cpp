// The slow peer on its own: what each mode puts on the wire and when, that a client which gives
// up is noticed, and that stop() ends every slow reply at once.
#include "fakes/slow_peer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/http/curl_global.h"
#include "platform/http/execute.h"

namespace {

using namespace std::chrono_literals;
using kq::fakes::SlowMode;
using kq::fakes::SlowPeer;
using kq::fakes::SlowReply;
using Clock = std::chrono::steady_clock;

// A raw loopback client: the peer's bytes as they come, without an HTTP client's reading.
class RawClient {
public:
    // If the socket call fails, fd_ is -1, so connect fails too and connected() reports false
    // instead of the constructor throwing.
    explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        // Tests assert this before sending, so a peer that is not listening fails at the connect
        // step rather than as an empty read.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    // True only when one call hands over the whole text; MSG_NOSIGNAL makes a write to a closed
    // peer return an error instead of raising SIGPIPE.
    bool send(const std::string& text) {
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(text.size());
    }
    // What arrives within `bound`, stopping early at the peer's close (then `closed` is set).
    std::string read(std::chrono::milliseconds bound) {
        std::string got;
        const auto end = Clock::now() + bound;
        while (!closed) {
            // Rounding up keeps a fraction of a millisecond from ending the wait early: 0.4 ms
            // left becomes a 1 ms poll rather than a break.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
            if (left <= 0ms) break;
            pollfd p{fd_, POLLIN, 0};
            // A poll timeout or interruption goes back round; the next pass finds no time left and
            // leaves the loop.
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            // Zero means the peer closed its side; an error is treated the same way, and either
            // one ends the loop for good.
            if (n <= 0) {
                closed = true;
            } else {
                got.append(buffer, static_cast<std::size_t>(n));
            }
        }
        return got;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // Stays set once the peer has closed, so a later read() returns an empty string at once.
    bool closed = false;

private:
    int fd_;
    bool connected_ = false;
};

// The peer's request log keeps only the request line, which is why the first test expects "GET
// /state?unit=2" without the version.
const std::string kRequest = "GET /state?unit=2 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// Every part differs from the default reply, so the bytes on the wire show that status, reason,
// headers and body are all taken from the configuration.
SlowReply oddReply() {
    return {.status = 503,
            .reason = "Busy Now",
            .headers = {{"Content-Type", "text/plain"}, {"X-Slow", "yes"}},
            .body = "come back later"};
}

TEST(SlowPeer, TrickleSendsTheWholeReplyOneBytePerPace) {
    SlowPeer peer({.mode = SlowMode::Trickle, .pace = 5ms, .reply = oddReply()});
    ASSERT_TRUE(peer.start());
    // bytes() appends Content-Length (15, the body's length) and Connection: close after the given
    // headers.
    const std::string expected = oddReply().bytes();
    EXPECT_EQ(expected,
              "HTTP/1.1 503 Busy Now\r\nContent-Type: text/plain\r\nX-Slow: yes\r\n"
              "Content-Length: 15\r\nConnection: close\r\n\r\ncome back later");
    RawClient client(peer.port());
    ASSERT_TRUE(client.connected());
    const auto started = Clock::now();
    ASSERT_TRUE(client.send(kRequest));
    const std::string got = client.read(20s);
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(client.closed) << "the peer closes once the reply is out";
    // n bytes take at least n−1 pauses. The reply here is 23+26+13+20+19+2+15 = 118 bytes, so it
    // takes at least 117 × 5 ms = 585 ms.
    EXPECT_GE(Clock::now() - started, (expected.size() - 1) * 5ms);
    EXPECT_EQ(peer.log().entries(), std::vector<std::string>{"GET /state?unit=2"});
    // The endings log records how each connection finished; "sent" means the whole reply went out.
    EXPECT_TRUE(peer.endings().waitFor("sent", 5s));
}

TEST(SlowPeer, ATrickleIsNoFasterThanItsPace) {
    SlowPeer peer({.mode = SlowMode::Trickle, .pace = 100ms});
    ASSERT_TRUE(peer.start());
    RawClient client(peer.port());
    ASSERT_TRUE(client.send(kRequest));
    // Six pauses at most in 600 ms: the first byte and six more.
    const std::string got = client.read(600ms);
    EXPECT_GE(got.size(), 1u);
    EXPECT_LE(got.size(), 7u) << got;
    // Whatever has arrived so far must be a prefix of the default reply, byte for byte.
    EXPECT_EQ(got, SlowReply{}.bytes().substr(0, got.size()));
    // The reply is still unfinished, so the peer has not closed.
    EXPECT_FALSE(client.closed);
}

TEST(SlowPeer, StallSendsTheHeadAndThenNothingWhileTheConnectionStaysOpen) {
    SlowPeer peer({.mode = SlowMode::StallAfterHead, .reply = oddReply()});
    ASSERT_TRUE(peer.start());
    RawClient client(peer.port());
    ASSERT_TRUE(client.send(kRequest));
    // Within 500 ms only the status line and headers arrive, with no body.
    EXPECT_EQ(client.read(500ms), oddReply().head());
    EXPECT_FALSE(client.closed);
    client.close();
    // The client closing its end while the peer is stalled is what the peer records as "client
    // left".
    EXPECT_TRUE(peer.endings().waitFor("client left", 5s)) << "a client that gives up is seen";
}

TEST(SlowPeer, SilentReadsTheRequestAndNeverAnswers) {
    SlowPeer peer({.mode = SlowMode::Silent});
    ASSERT_TRUE(peer.start());
    RawClient client(peer.port());
    ASSERT_TRUE(client.send("POST /api/FS/GetFile HTTP/1.1\r\nContent-Length: 4\r\n\r\n{}{}"));
    ASSERT_TRUE(peer.log().waitFor("POST /api/FS/GetFile", 5s));
    // The request was logged, so Silent did read it; it still sends no byte and does not close.
    EXPECT_EQ(client.read(500ms), "");
    EXPECT_FALSE(client.closed);
    client.close();
    EXPECT_TRUE(peer.endings().waitFor("client left", 5s));
}

// Each mode holds one connection; stop() ends all three at once.
TEST(SlowPeer, StopEndsEverySlowReplyAtOnce) {
    // With a 10 s pace, any trickle that stop() failed to end would push the stop far past the
    // 2000 ms bound checked below.
    SlowPeer peer({.pace = 10s});
    ASSERT_TRUE(peer.start());
    std::vector<std::unique_ptr<RawClient>> clients;
    for (SlowMode mode : {SlowMode::Trickle, SlowMode::StallAfterHead, SlowMode::Silent}) {
        // Waiting for each request to be logged before switching modes keeps the next setMode from
        // affecting a connection that has not been read yet.
        peer.setMode(mode);
        clients.push_back(std::make_unique<RawClient>(peer.port()));
        ASSERT_TRUE(clients.back()->send(kRequest));
        ASSERT_TRUE(peer.log().waitForCount(clients.size(), 5s)) << kq::fakes::modeName(mode);
    }
    const auto started = Clock::now();
    peer.stop();
    EXPECT_LT(Clock::now() - started, 2000ms) << "a reply not ended waits out its 10 s pace";
    // One "stopped" entry per held connection, and nothing else.
    EXPECT_EQ(peer.endings().entries(), std::vector<std::string>(3, "stopped"));
    for (auto& client : clients) {
        // Draining until the peer's close is what sets closed; any bytes that arrive are ignored.
        client->read(2s);
        EXPECT_TRUE(client->closed);
    }
    // And it listens again.
    ASSERT_TRUE(peer.start());
    peer.setMode(SlowMode::Trickle);
    // With pace 0 the whole default reply arrives at once, which shows the restarted peer serves
    // normally.
    peer.setPace(0ms);
    RawClient again(peer.port());
    ASSERT_TRUE(again.send(kRequest));
    EXPECT_EQ(again.read(5s), SlowReply{}.bytes());
}

// The trickled reply is one an HTTP client reads as any other.
TEST(SlowPeer, AnHttpClientReadsTheTrickledReply) {
    // Kept alive for the whole test around the execute() call.
    const kq::http::CurlGlobal curl;
    SlowPeer peer({.mode = SlowMode::Trickle, .pace = 2ms, .reply = oddReply()});
    ASSERT_TRUE(peer.start());
    kq::http::Request request;
    request.url = peer.baseUrl() + "/x";
    request.http11 = true;
    // Allows for the 118-byte reply at 2 ms per byte.
    request.timeouts.total = 20s;
    const kq::http::Result result = kq::http::execute(request);
    ASSERT_TRUE(result.ok()) << result.failure.message;
    EXPECT_EQ(result.response->status, 503);
    EXPECT_EQ(result.response->reason, "Busy Now");
    EXPECT_EQ(result.response->header("X-Slow"), "yes");
    EXPECT_EQ(result.response->body, "come back later");
    EXPECT_TRUE(peer.endings().waitFor("sent", 5s));
}

TEST(SlowPeer, ModesByName) {
    for (SlowMode mode : {SlowMode::Trickle, SlowMode::StallAfterHead, SlowMode::Silent}) {
        // modeNamed inverts modeName for every mode; a name it does not know gives nullopt.
        EXPECT_EQ(kq::fakes::modeNamed(kq::fakes::modeName(mode)), mode);
    }
    EXPECT_EQ(kq::fakes::modeNamed("slow"), std::nullopt);
}

}  // namespace
