// The fake device program as a person starts it: prints where it listens, answers, and ends
// cleanly on SIGTERM.
#include <gtest/gtest.h>

#include <chrono>

#include "curl_suite.h"
#include "fakes/spawned_program.h"
#include "platform/http/execute.h"

namespace {

using namespace std::chrono_literals;

class KqzFakeDeviceProgramTest : public CurlSuite {};

TEST_F(KqzFakeDeviceProgramTest, ServesTheGivenStateAndStopsOnSigterm) {
    kq::fakes::SpawnedProgram program(KQZ_FAKE_DEVICE_PATH, {"--port", "0", "--state", "0110"});
    ASSERT_FALSE(program.url().empty()) << program.line;

    kq::http::Request r;
    r.url = program.url() + "get";
    r.timeouts.total = 5000ms;
    const auto result = kq::http::execute(r);
    ASSERT_TRUE(result.ok()) << result.failure.message;
    EXPECT_EQ(result.response->body, "0110");

    ASSERT_TRUE(program.terminate());
    EXPECT_EQ(program.waitExit(10s), 0);
}

}  // namespace
