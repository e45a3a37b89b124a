#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "fakes/http_request_log.h"
#include "fakes/interruptible_delay.h"
#include "platform/http/http_fwd.h"

namespace kq::fakes {

class SelfSignedCertificate;

struct HttpEchoServerOptions {
    bool tls = false;  // serve HTTPS with a fresh self-signed certificate for 127.0.0.1
    std::size_t maxBodyBytes = 1024 * 1024;
};

// Loopback server for HTTP client tests. Every request is answered with a JSON echo:
//   {"method":..., "target":"/x?a=1&b=2", "path":..., "query":..., "body":...,
//    "headers":[["Name","value"], ...]}
// A path starting "/status/NNN" answers status NNN; "/delay/MS" waits MS before answering;
// setStatus/setDelay do the same for every request. Every target is logged.
class HttpEchoServer {
public:
    explicit HttpEchoServer(HttpEchoServerOptions options = {});  // throws when TLS set-up fails
    ~HttpEchoServer();

    HttpEchoServer(const HttpEchoServer&) = delete;
    HttpEchoServer& operator=(const HttpEchoServer&) = delete;

    bool start(int port = 0);
    void stop();  // cuts running delays short
    int port() const;
    std::string baseUrl() const;   // "http://127.0.0.1:<port>" or https, no trailing slash
    std::string certFile() const;  // PEM to trust for TLS; empty without TLS

    void setStatus(int status);  // 0: 200 unless the path says otherwise
    void setDelay(std::chrono::milliseconds delay);

    HttpRequestLog& log() { return log_; }

private:
    void handle(const http::ServerRequest& request, http::ServerReply& reply);

    std::unique_ptr<SelfSignedCertificate> certificate_;
    std::unique_ptr<http::HttpServer> server_;
    std::atomic<int> status_{0};
    std::atomic<long long> delayMs_{0};
    HttpRequestLog log_;
    InterruptibleDelay delay_;
};

}  // namespace kq::fakes
