#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kq::http {

// Zero means "none" (libcurl's own defaults). The system's HTTP classes set finite values.
struct Timeouts {
    std::chrono::milliseconds connect{0};
    std::chrono::milliseconds total{0};
    // A transfer slower than lowSpeedBytesPerSecond for lowSpeedTime fails (a stall limit).
    std::chrono::seconds lowSpeedTime{0};
    long lowSpeedBytesPerSecond = 1;
};

// TLS is always 1.2 or later with peer and host verification; there is deliberately no field
// that turns verification off. caFile replaces the system store (tests trust their own CA).
struct TlsSettings {
    std::string caFile;
};

// One outgoing request. No proxy is ever used, whatever the environment says.
struct Request {
    std::string method = "GET";            // GET, HEAD, POST, PUT, DELETE, ...
    std::string url;                       // http:// or https:// only
    std::vector<std::string> headerLines;  // "Name: value", sent as given
    std::string body;                      // sent for every method except GET and HEAD
    Timeouts timeouts;
    TlsSettings tls;
    bool followRedirects = false;
    std::size_t maxBodyBytes = 64u * 1024u * 1024u;  // a bigger reply fails as TooLarge
    // When set, the reply body goes here in pieces instead of into Response::body;
    // returning false aborts the transfer (failure kind Write).
    std::function<bool(std::string_view)> bodySink;
    // When set, the request is abandoned soon after the flag becomes true (failure kind
    // Cancelled); one already true sends nothing. The flag must outlive the call.
    const std::atomic<bool>* cancel = nullptr;
};

}  // namespace kq::http
