#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kq::app {

// Where the log broker listens. The program logs to 127.0.0.1:7337 unless the environment
// variable KQ3_LOG_BROKER names another host, optionally with a port ("host" or "host:port";
// a bracketed IPv6 address may carry a port too: "[::1]:7400").
struct BrokerAddress {
    static constexpr const char* kDefaultHost = "127.0.0.1";
    static constexpr int kDefaultPort = 7337;
    static constexpr const char* kEnvironmentVariable = "KQ3_LOG_BROKER";

    std::string host = kDefaultHost;
    int port = kDefaultPort;
};

// Reads "host", "host:port", "[v6]" or "[v6]:port"; empty or blank text gives the default.
// nullopt when the text is malformed (empty host, port not 1..65535, blanks inside).
std::optional<BrokerAddress> parseBrokerAddress(std::string_view text);

// The address from KQ3_LOG_BROKER; nullopt (with `problem` set) when the variable is malformed.
std::optional<BrokerAddress> brokerFromEnvironment(std::string& problem);

}  // namespace kq::app
