#include "platform/http/http_server.h"

#include <httplib.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/text/thread_name.h"

namespace kq::http {

namespace {

// cpp-httplib reports the peer through these made-up request headers; they are not sent.
bool isPseudoHeader(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
           name == "LOCAL_PORT";
}

ServerRequest toServerRequest(const httplib::Request& in) {
    ServerRequest out;
    out.method = in.method;
    out.target = in.target;
    out.path = in.path;
    if (const auto q = in.target.find('?'); q != std::string::npos) {
        out.query = in.target.substr(q + 1);
    }
    for (const auto& [name, value] : in.params) out.params.emplace_back(name, value);
    for (const auto& [name, value] : in.headers) {
        if (!isPseudoHeader(name)) out.headers.emplace_back(name, value);
    }
    out.body = in.body;
    out.remoteAddress = in.remote_addr;
    out.remotePort = in.remote_port;
    return out;
}

// The OS name of the server's threads (docs/map.md, threads).
constexpr const char* kServerThreadName = "HTTP server";

// cpp-httplib's pool of request threads, each named for the OS when it takes its first request
// (the pool makes its threads itself and runs no code of ours before a request).
class NamedThreadPool : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override {
        pool_.enqueue([fn = std::move(fn)] {
            thread_local bool named = false;
            if (!named) {
                kq::nameThisThread(kServerThreadName);
                named = true;
            }
            fn();
        });
    }
    void shutdown() override { pool_.shutdown(); }

private:
    httplib::ThreadPool pool_{CPPHTTPLIB_THREAD_POOL_COUNT};
};

// Address reuse lets a stopped server listen on its port again at once; no SO_REUSEPORT,
// which would let two listeners share a port.
void socketOptions(socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

}  // namespace

struct HttpServer::Impl {
    ServerOptions options;
    // Held through start and stop, joins included. Handlers may call the getters, which use
    // only the atomics and stateMutex, so a stop waiting for a handler cannot deadlock.
    std::mutex lifecycleMutex;
    std::shared_ptr<const ServerHandler> handler;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;

    std::atomic<bool> running{false};
    std::atomic<int> port{0};
    mutable std::mutex stateMutex;  // error
    std::string error;

    void setError(std::string text) {
        std::lock_guard lock(stateMutex);
        error = std::move(text);
    }

    std::unique_ptr<httplib::Server> makeServer();
};

std::unique_ptr<httplib::Server> HttpServer::Impl::makeServer() {
    if (options.certFile.empty() && options.keyFile.empty()) {
        return std::make_unique<httplib::Server>();
    }
    auto tlsServer =
        std::make_unique<httplib::SSLServer>(options.certFile.c_str(), options.keyFile.c_str());
    if (!tlsServer->is_valid()) {
        setError("cannot load the TLS certificate or key");
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(tlsServer->ssl_context(), TLS1_2_VERSION);
    return tlsServer;
}

namespace {

void dispatch(const ServerHandler* handler, const httplib::Request& in, httplib::Response& out) {
    ServerReply reply;
    if (!handler) {
        reply.status = 404;
    } else {
        try {
            (*handler)(toServerRequest(in), reply);
        } catch (const std::exception& e) {
            reply = ServerReply{500, e.what(), "text/plain", {}};
        } catch (...) {
            reply = ServerReply{500, "handler failed", "text/plain", {}};
        }
    }
    out.status = reply.status;
    for (const auto& [name, value] : reply.headers) out.set_header(name.c_str(), value);
    out.set_content(reply.body, reply.contentType.c_str());
}

}  // namespace

HttpServer::HttpServer(ServerOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

HttpServer::~HttpServer() {
    stop();
}

void HttpServer::setHandler(ServerHandler handler) {
    std::lock_guard lock(impl_->lifecycleMutex);
    impl_->handler = std::make_shared<const ServerHandler>(std::move(handler));
}

bool HttpServer::start(int port) {
    std::lock_guard lock(impl_->lifecycleMutex);
    if (impl_->server) {
        impl_->setError("already running");
        return false;
    }
    impl_->setError({});
    auto server = impl_->makeServer();
    if (!server) return false;

    const auto& o = impl_->options;
    server->set_socket_options(&socketOptions);
    server->new_task_queue = [] { return new NamedThreadPool(); };
    server->set_payload_max_length(o.maxBodyBytes);
    if (!o.keepAlive) server->set_keep_alive_max_count(1);
    server->set_keep_alive_timeout(1);

    // The handler is captured by value: a later setHandler does not race running requests.
    auto route = [handler = impl_->handler](const httplib::Request& in, httplib::Response& out) {
        dispatch(handler.get(), in, out);
    };
    const std::string any = ".*";
    server->Get(any, route).Post(any, route).Put(any, route).Patch(any, route);
    server->Delete(any, route).Options(any, route);

    int bound = -1;
    if (port == 0) {
        bound = server->bind_to_any_port(o.host);
    } else if (server->bind_to_port(o.host, port)) {
        bound = port;
    }
    if (bound <= 0) {
        impl_->setError("cannot listen on " + o.host + ":" + std::to_string(port));
        return false;
    }
    impl_->port = bound;
    impl_->running = true;
    httplib::Server* raw = server.get();
    impl_->server = std::move(server);
    impl_->thread = std::thread([raw] {
        kq::nameThisThread(kServerThreadName);
        raw->listen_after_bind();
    });
    // cpp-httplib's stop() does nothing until the accept loop runs; wait for it so a stop
    // right after start cannot leave the loop running. Bounded: the loop starts at once.
    for (int i = 0; i < 5000 && !raw->is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void HttpServer::stop() {
    std::lock_guard lock(impl_->lifecycleMutex);
    if (!impl_->server) return;
    impl_->running = false;
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->server.reset();
}

bool HttpServer::running() const {
    return impl_->running;
}

int HttpServer::port() const {
    return impl_->port;
}

bool HttpServer::tls() const {
    return !impl_->options.certFile.empty();
}

std::string HttpServer::errorText() const {
    std::lock_guard lock(impl_->stateMutex);
    return impl_->error;
}

}  // namespace kq::http
