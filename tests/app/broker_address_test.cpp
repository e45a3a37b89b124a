#include "app/broker_address.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

using kq::app::BrokerAddress;
using kq::app::parseBrokerAddress;

struct AddressCase {
    const char* text;
    std::optional<std::pair<std::string, int>> expected;  // nullopt: refused
};

// Names the case in test lists by its text.
void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class BrokerAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(BrokerAddressTest, ReadsHostAndOptionalPort) {
    const auto& c = GetParam();
    const auto address = parseBrokerAddress(c.text);
    if (!c.expected) {
        // The streamed message is evaluated only when EXPECT_FALSE fails, so address is
        // dereferenced only when it holds a value.
        EXPECT_FALSE(address) << "accepted: " << address->host << " " << address->port;
        return;
    }
    // ASSERT ends the case here, so the lines below never dereference an empty result.
    ASSERT_TRUE(address);
    EXPECT_EQ(address->host, c.expected->first);
    EXPECT_EQ(address->port, c.expected->second);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BrokerAddressTest,
    ::testing::Values(
        AddressCase{"", {{"127.0.0.1", 7337}}}, AddressCase{"  ", {{"127.0.0.1", 7337}}},
        AddressCase{"logs.example.net", {{"logs.example.net", 7337}}},
        AddressCase{" 10.0.0.5 ", {{"10.0.0.5", 7337}}},
        AddressCase{"10.0.0.5:7400", {{"10.0.0.5", 7400}}}, AddressCase{"[::1]", {{"[::1]", 7337}}},
        AddressCase{"[::1]:7400", {{"[::1]", 7400}}}, AddressCase{"host:65535", {{"host", 65535}}},
        AddressCase{"host:0", std::nullopt}, AddressCase{"host:65536", std::nullopt},
        AddressCase{"host:", std::nullopt}, AddressCase{"host:12ab", std::nullopt},
        AddressCase{":7337", std::nullopt}, AddressCase{"::1", std::nullopt},
        AddressCase{"[::1", std::nullopt}, AddressCase{"[::1]7400", std::nullopt},
        AddressCase{"[]:7400", std::nullopt}, AddressCase{"two words", std::nullopt}));

// The variable is unset again at the end, so later tests in this process see the default.
TEST(BrokerFromEnvironment, DefaultWhenUnsetAndAProblemWhenMalformed) {
    ::unsetenv(BrokerAddress::kEnvironmentVariable);
    std::string problem;
    auto address = kq::app::brokerFromEnvironment(problem);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->host, "127.0.0.1");
    EXPECT_EQ(address->port, 7337);

    ::setenv(BrokerAddress::kEnvironmentVariable, "broker:99999", 1);
    // 99999 is beyond the 65535 limit, so nothing comes back, and the problem text must quote the
    // value given.
    address = kq::app::brokerFromEnvironment(problem);
    EXPECT_FALSE(address);
    EXPECT_NE(problem.find("broker:99999"), std::string::npos) << problem;
    ::unsetenv(BrokerAddress::kEnvironmentVariable);
}

}  // namespace
