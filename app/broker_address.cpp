/*
 * Turns the text of the environment variable named by BrokerAddress::kEnvironmentVariable into a
 * BrokerAddress. parseBrokerAddress splits the host from an optional port, and portNumber checks
 * the port text. brokerFromEnvironment reads the variable, parses it, and reports malformed text
 * through `problem`.
 */
#include "app/broker_address.h"

#include <charconv>
#include <cstdlib>

#include "platform/text/ascii_text.h"

namespace kq::app {

namespace {

// Takes only text that from_chars reads to its end as an int in 1..65535. "80" gives 80, while
// "80x", "", "0" and "-5" give nullopt, and a number beyond int range fails with an error code.
std::optional<int> portNumber(std::string_view text) {
    int port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

}  // namespace

std::optional<BrokerAddress> parseBrokerAddress(std::string_view text) {
    text = kq::text::trim(text, " \t");
    BrokerAddress address;
    // Blank or unset text keeps the default host and port.
    if (text.empty()) return address;
    // Blanks inside, as in "a b", make the text malformed even after trimming.
    if (text.find_first_of(" \t") != std::string_view::npos) return std::nullopt;

    std::string_view host = text;
    std::optional<std::string_view> port;
    // "[::1]:7400" gives host "[::1]" and port text "7400"; "[::1]x" is refused because "x" is not
    // ':'.
    if (text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = text.substr(0, close + 1);  // ZeroMQ takes the brackets
        const auto rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            port = rest.substr(1);
        }
    } else if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        // A bare IPv6 address has several colons and no port.
        if (text.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    // ":7400" leaves an empty host, and "[]" gives brackets with no address; both are refused.
    if (host.empty() || host == "[]") return std::nullopt;
    address.host = std::string(host);
    // A host without a port keeps kDefaultPort.
    if (port) {
        const auto number = portNumber(*port);
        if (!number) return std::nullopt;
        address.port = *number;
    }
    return address;
}

std::optional<BrokerAddress> brokerFromEnvironment(std::string& problem) {
    const char* value = std::getenv(BrokerAddress::kEnvironmentVariable);
    // An unset variable parses as empty text and so gives the default.
    auto address = parseBrokerAddress(value ? value : "");
    if (!address) {
        // Reached only with a non-null value, since a null value parses as empty text and
        // succeeds.
        problem = std::string(BrokerAddress::kEnvironmentVariable) + " is not a broker address (" +
                  "host or host:port): \"" + value + "\"";
    }
    return address;
}

}  // namespace kq::app
