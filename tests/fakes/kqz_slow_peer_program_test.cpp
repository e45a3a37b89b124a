// The slow peer program as a script starts it: prints where it listens, answers as its command
// line says, and ends at once on SIGTERM even with a reply held up.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fakes/read_line.h"
#include "platform/http/curl_global.h"
#include "platform/http/execute.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The program started with `args`; its first line of output is read.
class Program {
public:
    explicit Program(std::vector<std::string> args) {
        args.insert(args.begin(), KQZ_SLOW_PEER);
        int out[2];
        if (::pipe(out) != 0) return;
        out_ = out[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (pid_ > 0) line = nextLine(20000ms);
    }
    ~Program() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // "http://127.0.0.1:P" from "listening on ...", empty when the line is another.
    std::string url() const {
        const std::string prefix = "listening on ";
        return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : std::string();
    }
    // The exit code, once it ended within `bound`.
    std::optional<int> waitExit(std::chrono::milliseconds bound) {
        const auto end = Clock::now() + bound;
        while (Clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }
    bool terminate() const { return ::kill(pid_, SIGTERM) == 0; }
    // The next line of its output, waiting at most `bound`.
    std::string nextLine(std::chrono::milliseconds bound) const {
        return kq::fakes::readLine(out_, bound);
    }

    std::string line;

private:
    int out_ = -1;
    pid_t pid_ = -1;
};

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
    EXPECT_EQ(program.nextLine(5s), "GET /anything");
    ASSERT_TRUE(program.terminate());
    EXPECT_EQ(program.waitExit(10s), 0);
}

TEST(KqzSlowPeerProgram, SigtermEndsItAtOnceWithAReplyHeldUp) {
    const kq::http::CurlGlobal curl;
    for (const char* mode : {"stall", "silent"}) {
        SCOPED_TRACE(mode);
        Program program({"--mode", mode});
        ASSERT_FALSE(program.url().empty()) << program.line;
        auto held = std::async(std::launch::async, [url = program.url()] {
            kq::http::Request request;
            request.url = url + "/held";
            request.timeouts.total = 60s;
            return kq::http::execute(request);
        });
        ASSERT_EQ(program.nextLine(20s), "GET /held");
        ASSERT_EQ(held.wait_for(200ms), std::future_status::timeout) << "the reply is held up";
        const auto started = Clock::now();
        ASSERT_TRUE(program.terminate());
        EXPECT_EQ(program.waitExit(10s), 0);
        EXPECT_LT(Clock::now() - started, 2000ms);
        ASSERT_EQ(held.wait_for(10s), std::future_status::ready);
        EXPECT_FALSE(held.get().ok()) << "the connection went with the program";
    }
}

TEST(KqzSlowPeerProgram, ABadCommandLineEndsWithUsage) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--mode", "sluggish"}, {"--pace", "-1"}, {"--header", "no colon"}, {"--port"}}) {
        Program program(args);
        EXPECT_EQ(program.line, "");
        EXPECT_EQ(program.waitExit(10s), 2) << args[0];
    }
}

}  // namespace
