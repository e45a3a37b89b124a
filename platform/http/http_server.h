#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/header_field.h"

namespace kq::http {

// One incoming request as the handler sees it.
struct ServerRequest {
    std::string method;
    std::string target;  // path and query exactly as sent, e.g. "/toggle?2"
    std::string path;    // URL-decoded path without the query
    std::string query;   // raw text after the first '?', empty when none
    // URL-decoded query items and, for an x-www-form-urlencoded body, its fields; by name.
    std::vector<std::pair<std::string, std::string>> params;
    HeaderFields headers;
    std::string body;
    std::string remoteAddress;
    int remotePort = 0;

    std::string header(std::string_view name) const { return findHeader(headers, name); }
};

struct ServerReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    HeaderFields headers;
};

// Runs on one of the server's worker threads; an exception becomes a 500 reply.
using ServerHandler = std::function<void(const ServerRequest&, ServerReply&)>;

struct ServerOptions {
    std::string host = "127.0.0.1";
    std::size_t maxBodyBytes = 1024 * 1024;  // larger request bodies are answered with 413
    // TLS (1.2 or later) when both are set: PEM files.
    std::string certFile;
    std::string keyFile;
    bool keepAlive = false;  // off: one request per connection, so stop() is prompt
};

// Embedded HTTP server on a background thread, over cpp-httplib. One handler serves every
// method and path. start/stop may be repeated; each start makes a fresh listener.
class HttpServer {
public:
    explicit HttpServer(ServerOptions options = {});
    ~HttpServer();  // stops

    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Set before start; a request while none is set gets 404.
    void setHandler(ServerHandler handler);

    // Listens on port (0: an ephemeral port). False when the port cannot be bound or the
    // TLS files cannot be loaded; errorText() then says why.
    bool start(int port = 0);
    // Closes the listener and waits for running handlers (so never call it from a handler).
    // Safe to call when stopped.
    void stop();

    bool running() const;  // these getters may be called from a handler
    int port() const;      // the bound port; kept after stop so a restart can reuse it
    bool tls() const;
    std::string errorText() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kq::http
