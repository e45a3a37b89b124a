// Runs the kqz-fake-broker program as a person or a shell script would: it must announce its
// address, print one JSON line per message and end on SIGTERM.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <zmq.hpp>

#include "platform/framing/client_framing.h"
#include "platform/zmq/multipart.h"
#include "zorv/wire/tx_log_message_protocol.h"

namespace {

using namespace std::chrono_literals;

class BrokerProcess {
public:
    BrokerProcess() {
        int out[2], err[2];
        // If a pipe fails, pid_ stays -1 and started() reports false.
        if (pipe(out) != 0 || pipe(err) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            close(out[0]);
            close(err[0]);
            // "--port 0" makes the broker choose a free port, which it announces on stderr.
            // _exit(127) ends a child whose exec failed without running the parent's cleanup.
            execl(KQZ_FAKE_BROKER, KQZ_FAKE_BROKER, "--port", "0", static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent closes its copies of the write ends so that read returns 0 once the child
        // exits, instead of blocking.
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~BrokerProcess() {
        // This kills and reaps a child that terminate did not already collect, so no process
        // outlives the test.
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
        if (err_ >= 0) close(err_);
    }

    // One line from stdout or stderr; empty when none came within the timeout.
    std::string lineFrom(bool fromStdout, std::chrono::milliseconds timeout) {
        // Each stream has its own buffer, so a partial line read in one call is kept for the next.
        auto& buffer = fromStdout ? outBuf_ : errBuf_;
        const int fd = fromStdout ? out_ : err_;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (auto nl = buffer.find('\n'); nl != std::string::npos) {
                auto line = buffer.substr(0, nl);
                buffer.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // The time left is recomputed on every pass, so several reads share one timeout.
            if (left <= 0ms) return {};
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
            char chunk[4096];
            const auto n = read(fd, chunk, sizeof chunk);
            // At end of stream or on a read error, any partial line without a newline stays in the
            // buffer.
            if (n <= 0) return {};
            buffer.append(chunk, static_cast<size_t>(n));
        }
    }

    // Exit status after SIGTERM, or -1 when it did not end within the timeout.
    int terminate(std::chrono::milliseconds timeout) {
        kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                waited_ = true;
                // This mirrors a shell: an exit code, or 128 plus the signal number. A broker that
                // returns 0 after sigwait gives 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            pollfd none{-1, 0, 0};
            // poll with no descriptors serves as a 10 ms sleep.
            poll(&none, 0, 10);  // short pause between checks of the child
        }
        return -1;
    }

    bool started() const { return pid_ > 0 && out_ >= 0; }

private:
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    bool waited_ = false;
    std::string outBuf_, errBuf_;
};

TEST(KqzFakeBrokerProgram, PrintsOneJsonLinePerMessageAndStopsOnSigterm) {
    BrokerProcess broker;
    ASSERT_TRUE(broker.started());
    const auto announce = broker.lineFrom(false, 10s);
    const std::string prefix = "listening on ";
    // rfind at position 0 is a starts-with test.
    ASSERT_EQ(announce.rfind(prefix, 0), 0u) << announce;

    ::zmq::context_t context;
    ::zmq::socket_t dealer(context, ::zmq::socket_type::dealer);
    // Linger 0 keeps the context from waiting on unsent messages when the test ends.
    dealer.set(::zmq::sockopt::linger, 0);
    // The rest of the announcement line is the endpoint to connect to.
    dealer.connect(announce.substr(prefix.size()));
    TxLogMessageProtocol m;
    m.MessageText = "hello";
    m.Level = 3;
    m.AppName = "kqz";
    m.DataFormat = -6;
    m.Data = "AllGood";
    kq::zmq::sendMultipart(dealer, kq::zmq::clientMessage("test", m.encode()), false);
    // The frames are sent after the record on the same socket, so the violation line is expected
    // second.
    kq::zmq::sendMultipart(dealer, {"", "\x05", "test"}, false);  // no payload, no check

    const auto record = nlohmann::json::parse(broker.lineFrom(true, 10s));
    EXPECT_EQ(record["service"], "test");
    EXPECT_EQ(record["text"], "hello");
    EXPECT_EQ(record["level"], 3);
    EXPECT_EQ(record["dataFormat"], -6);
    // Format -6 is printed as plain text, so dataText holds the data unchanged.
    EXPECT_EQ(record["dataText"], "AllGood");
    // The message never sets a log class, so the broker reports it as empty.
    EXPECT_EQ(record["logClass"], "");

    const auto violation = nlohmann::json::parse(broker.lineFrom(true, 10s));
    EXPECT_TRUE(violation.contains("violation")) << violation.dump();

    // The broker returns 0 after sigwait, so a clean stop reads as exit status 0.
    EXPECT_EQ(broker.terminate(5s), 0);
}

}  // namespace
