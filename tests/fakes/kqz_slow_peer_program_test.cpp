// The slow peer program as a script starts it: prints where it listens, answers as its command
// line says, and ends at once on SIGTERM even with a reply held up.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "fakes/spawned_program.h"
#include "platform/http/curl_global.h"
#include "platform/http/execute.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The slow peer program started with `args`; its first line of output is read.
class Program : public kq::fakes::SpawnedProgram {
public:
    // KQZ_SLOW_PEER names the program to start, and the arguments go to it unchanged.
    explicit Program(std::vector<std::string> args)
        : SpawnedProgram(KQZ_SLOW_PEER, std::move(args)) {}
};

// Because --header is given, the default Content-Type field is dropped. The reply is then
// "HTTP/1.1 201 Made", the two given fields, "Content-Length: 5", "Connection: close", the blank
// line and "hello": 104 bytes. That makes 103 pauses of 2 ms, so the request takes at least about
// 0.2 s and stays well inside its 20 s bound.
TEST(KqzSlowPeerProgram, TricklesTheReplyOfItsCommandLine) {
    const kq::http::CurlGlobal curl;
    Program program({"--port", "0", "--mode", "trickle", "--pace", "2", "--status", "201",
                     "--reason", "Made", "--header", "Content-Type: text/plain", "--header",
                     "X-Peer: slow", "--body", "hello"});
    ASSERT_FALSE(program.url().empty()) << program.line;
    kq::http::Request request;
    request.url = program.url() + "/anything";
    request.http11 = true;
    request.timeouts.total = 20s;
    const auto result = kq::http::execute(request);
    ASSERT_TRUE(result.ok()) << result.failure.message;
    EXPECT_EQ(result.response->status, 201);
    EXPECT_EQ(result.response->reason, "Made");
    EXPECT_EQ(result.response->header("Content-Type"), "text/plain");
    EXPECT_EQ(result.response->header("X-Peer"), "slow");
    EXPECT_EQ(result.response->body, "hello");
    // The program prints a log line only once the request's head has arrived, so the line is there
    // by the time the reply has been read.
    EXPECT_EQ(program.nextLine(5s), "GET /anything");
    ASSERT_TRUE(program.terminate());
    EXPECT_EQ(program.waitExit(10s), 0);
}

TEST(KqzSlowPeerProgram, SigtermEndsItAtOnceWithAReplyHeldUp) {
    const kq::http::CurlGlobal curl;
    // Both modes hold the reply forever after reading the head: stall after sending the reply's
    // head, silent without sending anything.
    for (const char* mode : {"stall", "silent"}) {
        SCOPED_TRACE(mode);
        Program program({"--mode", mode});
        ASSERT_FALSE(program.url().empty()) << program.line;
        // The held request runs on its own thread with a 60 s bound, so only the program's end can
        // finish it within the waits below.
        auto held = std::async(std::launch::async, [url = program.url()] {
            kq::http::Request request;
            request.url = url + "/held";
            request.timeouts.total = 60s;
            return kq::http::execute(request);
        });
        // This line shows the head has arrived, so the program's connection thread is already
        // inside its endless wait.
        ASSERT_EQ(program.nextLine(20s), "GET /held");
        ASSERT_EQ(held.wait_for(200ms), std::future_status::timeout) << "the reply is held up";
        const auto started = Clock::now();
        ASSERT_TRUE(program.terminate());
        EXPECT_EQ(program.waitExit(10s), 0);
        // The 2 s bound shows that SIGTERM cut the held wait short instead of waiting for the
        // client to give up.
        EXPECT_LT(Clock::now() - started, 2000ms);
        ASSERT_EQ(held.wait_for(10s), std::future_status::ready);
        // In stall mode the announced body never comes, and in silent mode no reply comes, so the
        // closed connection must surface as a failure.
        EXPECT_FALSE(held.get().ok()) << "the connection went with the program";
    }
}

TEST(KqzSlowPeerProgram, ABadCommandLineEndsWithUsage) {
    // An unknown mode and a negative pace fail the option checks, a header without a colon fails
    // the field check, and a --port with no value hits "missing value". Each makes the program
    // exit with code 2 before it prints the listening line, so the line read stays empty.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--mode", "sluggish"}, {"--pace", "-1"}, {"--header", "no colon"}, {"--port"}}) {
        Program program(args);
        EXPECT_EQ(program.line, "");
        EXPECT_EQ(program.waitExit(10s), 2) << args[0];
    }
}

}  // namespace
