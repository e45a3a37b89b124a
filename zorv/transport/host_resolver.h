#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kq::logtransport {

// Looks a host name up: its numeric addresses, the one to use first; none when it has none.
// It may block for as long as the system's resolver takes.
using HostLookup = std::function<std::vector<std::string>(const std::string& host)>;

// The system's resolver (getaddrinfo, TCP, IPv4 and IPv6), in its order.
std::vector<std::string> systemHostLookup(const std::string& host);

// A "tcp://host:port" address whose host is a name, split; nothing for a numeric host or an
// address of another form, which ZeroMQ takes as it is.
struct NamedTcpAddress {
    std::string host;
    std::string port;
};
std::optional<NamedTcpAddress> namedTcpAddress(const std::string& address);
// "tcp://" + the numeric address (an IPv6 one in brackets) + ":" + port.
std::string numericTcpAddress(const std::string& ip, const std::string& port);

// Looks host names up on a thread of its own, one at a time, that nobody ever waits for: the
// protocol thread polls readyFd with its own bound, and a stop leaves a lookup in flight behind
// (it ends whenever the system's resolver gives up, and frees what it holds then). So neither
// the protocol thread nor closing ZeroMQ's context ever waits for getaddrinfo.
class HostResolver {
public:
    explicit HostResolver(HostLookup lookup);
    ~HostResolver();
    HostResolver(const HostResolver&) = delete;
    HostResolver& operator=(const HostResolver&) = delete;

    // Readable once a lookup has finished.
    int readyFd() const;
    // Looks `host` up afresh; while a lookup is in flight, `host` waits for it to end first.
    void start(const std::string& host);
    // The addresses of the host last started, once its lookup finished (empty: it has none);
    // nothing meanwhile.
    std::optional<std::vector<std::string>> take();

private:
    struct Shared;
    void launch(const std::string& host);

    HostLookup lookup_;
    std::shared_ptr<Shared> shared_;
    std::string wanted_;
};

}  // namespace kq::logtransport
