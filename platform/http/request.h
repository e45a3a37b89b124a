#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kq::http {

struct Response;

// Zero means "none" (libcurl's own defaults). The system's HTTP classes set finite values.
struct Timeouts {
    std::chrono::milliseconds connect{0};
    std::chrono::milliseconds total{0};
    // A transfer slower than lowSpeedBytesPerSecond for lowSpeedTime fails (a stall limit).
    std::chrono::seconds lowSpeedTime{0};
    long lowSpeedBytesPerSecond = 1;
    // Once connected, a transfer that moves no byte either way (request body, reply head or
    // reply body) for this long fails as Timeout; unlike lowSpeedTime it counts milliseconds.
    // A steady transfer may take as long as it needs.
    std::chrono::milliseconds stall{0};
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
    // Speak HTTP/1.1 even where HTTP/2 could be agreed: its status line carries the reason
    // phrase, which HTTP/2 has none of.
    bool http11 = false;
    // When set, called once the final reply's head (status, reason, fields) has arrived and
    // before any of its body; the body is still empty there.
    std::function<void(const Response& head)> onHead;
};

}  // namespace kq::http
