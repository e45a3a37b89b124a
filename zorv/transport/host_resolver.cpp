#include "zorv/transport/host_resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <mutex>
#include <thread>

#include "platform/text/thread_name.h"
#include "zorv/transport/wake_descriptor.h"

namespace kq::logtransport {

std::vector<std::string> systemHostLookup(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Stream sockets only, so the same address is not listed again for other socket types.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Any lookup failure reads as a host with no addresses.
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return {};
    std::vector<std::string> addresses;
    for (const addrinfo* at = found; at; at = at->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw = nullptr;
        if (at->ai_family == AF_INET)
            raw = &reinterpret_cast<const sockaddr_in*>(at->ai_addr)->sin_addr;
        else if (at->ai_family == AF_INET6)
            raw = &reinterpret_cast<const sockaddr_in6*>(at->ai_addr)->sin6_addr;
        // Entries of other families, and any that inet_ntop cannot convert, are skipped.
        if (raw && ::inet_ntop(at->ai_family, raw, text, sizeof text)) addresses.emplace_back(text);
    }
    ::freeaddrinfo(found);
    return addresses;
}

std::optional<NamedTcpAddress> namedTcpAddress(const std::string& address) {
    const std::string scheme = "tcp://";
    // rfind from position 0 only tests for the prefix.
    if (address.rfind(scheme, 0) != 0) return std::nullopt;
    const auto colon = address.rfind(':');
    if (colon <= scheme.size()) return std::nullopt;
    NamedTcpAddress named{address.substr(scheme.size(), colon - scheme.size()),
                          address.substr(colon + 1)};
    if (named.host.front() == '[' || named.host == "*") return std::nullopt;  // numeric, any
    // A name holds no colon; "eth0;host" (a source address) is left to ZeroMQ.
    if (named.host.find_first_of(":;") != std::string::npos) return std::nullopt;
    in_addr ipv4{};
    // A dotted IPv4 host is already numeric.
    if (::inet_pton(AF_INET, named.host.c_str(), &ipv4) == 1) return std::nullopt;
    return named;
}

std::string numericTcpAddress(const std::string& ip, const std::string& port) {
    // Only IPv6 text holds a colon, and it needs brackets before the port.
    const bool ipv6 = ip.find(':') != std::string::npos;
    return "tcp://" + (ipv6 ? "[" + ip + "]" : ip) + ":" + port;
}

// What the lookup thread and the resolver share; the last of them frees it.
struct HostResolver::Shared {
    const WakeDescriptor ready;  // signalled when a lookup finished
    std::mutex mutex;
    // True from launch until the thread stores its result; start launches only while it is false.
    bool running = false;
    std::string host;  // of the lookup running or finished
    // Set by the thread. start and take reset it so that an old result is never handed out.
    std::optional<std::vector<std::string>> result;
};

// A null lookup falls back to the system resolver.
HostResolver::HostResolver(HostLookup lookup)
    : lookup_(lookup ? std::move(lookup) : HostLookup(systemHostLookup)),
      shared_(std::make_shared<Shared>()) {}

HostResolver::~HostResolver() = default;

int HostResolver::readyFd() const {
    return shared_->ready.fd();
}

void HostResolver::start(const std::string& host) {
    // The lookup thread never reads wanted_; only start and take use it.
    wanted_ = host;
    std::lock_guard lock(shared_->mutex);
    shared_->result.reset();
    // A lookup already in flight is not interrupted. When its result comes back for another host,
    // take launches the wanted one.
    if (!shared_->running) launch(host);
}

// Runs with shared_->mutex held, from both start and take.
void HostResolver::launch(const std::string& host) {
    shared_->running = true;
    shared_->host = host;
    // The thread holds its own copies of Shared, the lookup and the host, so it can outlive the
    // resolver. It is detached and never joined.
    std::thread([shared = shared_, lookup = lookup_, host] {
        kq::nameThisThread("broker lookup");
        std::vector<std::string> addresses;
        try {
            // A lookup that throws counts as one that found no addresses.
            addresses = lookup(host);
        } catch (...) {
        }
        std::lock_guard lock(shared->mutex);
        shared->running = false;
        shared->result = std::move(addresses);
        // The signal is given under the same lock, after the result is stored, so a take woken by
        // it finds the result.
        shared->ready.signal();
    }).detach();
}

std::optional<std::vector<std::string>> HostResolver::take() {
    // The descriptor is drained before the result is read. A signal arriving after this drain
    // stays readable, so a result stored later is not missed.
    shared_->ready.drain();
    std::lock_guard lock(shared_->mutex);
    if (!shared_->result) return std::nullopt;
    if (shared_->host != wanted_) {
        // A lookup of a host no longer wanted ended: the wanted one goes next.
        shared_->result.reset();
        launch(wanted_);
        return std::nullopt;
    }
    auto addresses = std::move(shared_->result);
    shared_->result.reset();
    return addresses;
}

}  // namespace kq::logtransport
