#pragma once

#include <chrono>
#include <future>
#include <utility>

#include "curl_suite.h"
#include "platform/http/abandon.h"
#include "platform/http/execute.h"

// Suites whose transfers the program's stop ends: each test runs its request on a thread of its
// own, and the process can send again after it, whatever it stopped.
class AbandonSuite : public CurlSuite {
protected:
    using Clock = std::chrono::steady_clock;

    void TearDown() override { kq::http::resumeAll(); }

    // Runs the request on a thread of its own; answers its result and when it ended.
    static std::future<std::pair<kq::http::Result, Clock::time_point>> launch(
        kq::http::Request request) {
        return std::async(std::launch::async, [request = std::move(request)] {
            kq::http::Result result = kq::http::execute(request);
            return std::make_pair(std::move(result), Clock::now());
        });
    }
};
