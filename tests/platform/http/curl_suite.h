#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/http/curl_global.h"

// Test suites that make curl requests hold libcurl's global set-up for their run, as main
// does for the program.
class CurlSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { global_ = std::make_unique<kq::http::CurlGlobal>(); }
    static void TearDownTestSuite() { global_.reset(); }

private:
    static inline std::unique_ptr<kq::http::CurlGlobal> global_;
};
