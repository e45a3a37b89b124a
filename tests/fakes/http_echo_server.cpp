/*
 * Serves HTTP, or HTTPS when options.tls is set, and answers every request in handle by logging
 * its target, waiting, and replying with a JSON echo of it. A "/delay/MS" or "/status/NNN" path
 * overrides the server-wide delayMs_ and status_ for that one request. start rearms delay_ and
 * stop interrupts it, so a stop never waits out a sleep.
 */
#include "fakes/http_echo_server.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "fakes/self_signed_certificate.h"
#include "platform/http/http_server.h"

namespace kq::fakes {

namespace {

// The number after prefix in path ("/status/404/x" -> 404), or -1.
long long numberAfter(std::string_view path, std::string_view prefix) {
    if (path.substr(0, prefix.size()) != prefix) return -1;
    path.remove_prefix(prefix.size());
    long long value = -1;
    const auto [ptr, ec] = std::from_chars(path.data(), path.data() + path.size(), value);
    // The number must end the path or be followed by '/': "/status/404x" and "/status/" give -1.
    // "/delay/-5" returns -5, which handle treats like no number.
    if (ec != std::errc() || (ptr != path.data() + path.size() && *ptr != '/')) return -1;
    return value;
}

}  // namespace

HttpEchoServer::HttpEchoServer(HttpEchoServerOptions options) {
    http::ServerOptions serverOptions;
    serverOptions.maxBodyBytes = options.maxBodyBytes;
    if (options.tls) {
        // certificate_ is declared before server_, so its files outlive the server that reads
        // them.
        certificate_ = std::make_unique<SelfSignedCertificate>();
        serverOptions.certFile = certificate_->certFile();
        serverOptions.keyFile = certificate_->keyFile();
    }
    server_ = std::make_unique<http::HttpServer>(serverOptions);
    server_->setHandler(
        [this](const http::ServerRequest& rq, http::ServerReply& rp) { handle(rq, rp); });
}

HttpEchoServer::~HttpEchoServer() {
    stop();
}

bool HttpEchoServer::start(int port) {
    delay_.rearm();
    return server_->start(port);
}

void HttpEchoServer::stop() {
    delay_.interrupt();
    server_->stop();
}

int HttpEchoServer::port() const {
    return server_->port();
}

std::string HttpEchoServer::baseUrl() const {
    // The scheme follows whether a certificate exists, and the URL has no trailing slash.
    return std::string(certificate_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port());
}

std::string HttpEchoServer::certFile() const {
    return certificate_ ? certificate_->certFile() : std::string();
}

void HttpEchoServer::setStatus(int status) {
    status_ = status;
}

void HttpEchoServer::setDelay(std::chrono::milliseconds delay) {
    delayMs_ = delay.count();
}

void HttpEchoServer::handle(const http::ServerRequest& request, http::ServerReply& reply) {
    log_.add(request.target);
    long long delay = numberAfter(request.path, "/delay/");
    // "/delay/0" gives 0, which neither sleeps nor falls back to delayMs_, so it cancels a
    // server-wide delay for that request.
    if (delay < 0) delay = delayMs_;
    if (delay > 0) delay_.sleep(std::chrono::milliseconds(delay));

    nlohmann::ordered_json echo;
    echo["method"] = request.method;
    echo["target"] = request.target;
    echo["path"] = request.path;
    echo["query"] = request.query;
    echo["body"] = request.body;
    echo["headers"] = nlohmann::json::array();
    // Headers are an array of [name, value] pairs rather than an object, so their order and any
    // repeated names are kept.
    for (const auto& [name, value] : request.headers) echo["headers"].push_back({name, value});

    const long long pathStatus = numberAfter(request.path, "/status/");
    // "/status/404" answers 404; "/status/42" is out of range and falls back to status_, or 200
    // when status_ is 0.
    reply.status = pathStatus >= 100 && pathStatus <= 599 ? int(pathStatus)
                   : status_ != 0                         ? int(status_)
                                                          : 200;
    reply.contentType = "application/json";
    // The replace handler turns invalid UTF-8 in a body into replacement characters instead of
    // throwing.
    reply.body = echo.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kq::fakes
