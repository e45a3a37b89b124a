/*
 * Runs a fake switch device on an HTTP server held in server_. The constructor builds that server
 * for options_.host and sends every request to handle. handle passes paths under /_fake/ to
 * handleAdmin; any other request is logged, may be delayed and may get a forced status before
 * handleDevice answers it. state_ and getPage_ are shared by the handler and test code under
 * mutex_, while forcedStatus_ and delayMs_ are atomics that each request reads once. start rearms
 * delay_ and stop interrupts it, so a stop cuts delays short and a later start delays normally
 * again.
 */
#include "fakes/fake_switch_device.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "platform/http/http_server.h"

namespace kq::fakes {

namespace {

// A whole decimal number in text, or false.
template <typename T>
bool parseNumber(std::string_view text, T& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // ptr == end rejects trailing text, so "2x" fails although from_chars reads 2. A leading blank
    // fails inside from_chars itself, and so does a '-' when T is unsigned.
    return ec == std::errc() && ptr == end && !text.empty();
}

// Only the status and body are set; callers that need a content type set it afterwards.
void answer(http::ServerReply& reply, int status, std::string body) {
    reply.status = status;
    reply.body = std::move(body);
}

}  // namespace

FakeSwitchDevice::FakeSwitchDevice(FakeSwitchDeviceOptions options)
    : options_(std::move(options)), state_(options_.state) {
    http::ServerOptions serverOptions;
    serverOptions.host = options_.host;
    server_ = std::make_unique<http::HttpServer>(serverOptions);
    server_->setHandler(
        [this](const http::ServerRequest& rq, http::ServerReply& rp) { handle(rq, rp); });
}

FakeSwitchDevice::~FakeSwitchDevice() {
    // Stopping first interrupts any sleeping handler and stops the server while the members that
    // the handler uses still exist.
    stop();
}

bool FakeSwitchDevice::start(int port) {
    // Without the rearm, interrupted_ would still be true after an earlier stop, and every delay
    // would return at once.
    delay_.rearm();
    return server_->start(port);
}

void FakeSwitchDevice::stop() {
    delay_.interrupt();
    server_->stop();
}

bool FakeSwitchDevice::restart() {
    stop();
    // The port is read after stop(), so this relies on server_ still reporting the last bound
    // port.
    return start(server_->port());
}

bool FakeSwitchDevice::running() const {
    return server_->running();
}
int FakeSwitchDevice::port() const {
    return server_->port();
}

std::string FakeSwitchDevice::baseUrl() const {
    return "http://" + options_.host + ":" + std::to_string(port()) + "/";
}

std::string FakeSwitchDevice::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void FakeSwitchDevice::setState(std::string state) {
    std::lock_guard lock(mutex_);
    state_ = std::move(state);
}

void FakeSwitchDevice::setForcedStatus(int status) {
    forcedStatus_ = status;
}

void FakeSwitchDevice::setDelay(std::chrono::milliseconds delay) {
    delayMs_ = delay.count();
}

void FakeSwitchDevice::setGetPage(std::string page) {
    std::lock_guard lock(mutex_);
    getPage_ = std::move(page);
}

std::string FakeSwitchDevice::webPage(std::size_t size) {
    const std::string head = "<!DOCTYPE html><html><head><title>Welcome</title></head><body><p>";
    const std::string tail = "</p></body></html>\n";
    std::string page = head;
    while (page.size() + tail.size() < size) page += "It works! ";
    // For example, with size 1000 and the 19-character tail, the filler is cut to 981 characters,
    // often in mid-phrase, and the result is exactly 1000 long. If size is at most the tail's
    // length, the whole head is dropped and only the tail is returned.
    page.resize(size > tail.size() ? size - tail.size() : 0);
    return page + tail;
}

void FakeSwitchDevice::handle(const http::ServerRequest& request, http::ServerReply& reply) {
    // Admin paths are checked before logging, the delay and the forced status, so a test can still
    // steer a device that it has made slow or failing.
    if (request.path.rfind("/_fake/", 0) == 0) {
        handleAdmin(request, reply);
        return;
    }
    log_.add(request.target);  // before the delay, so a test sees a request in flight
    if (const long long ms = delayMs_; ms > 0) delay_.sleep(std::chrono::milliseconds(ms));
    // A forced status answers every device request, including unknown paths and non-GET methods.
    if (const int forced = forcedStatus_; forced != 0) {
        answer(reply, forced, "");
        return;
    }
    handleDevice(request, reply);
}

void FakeSwitchDevice::handleDevice(const http::ServerRequest& request, http::ServerReply& reply) {
    if (request.method != "GET" && request.method != "HEAD") {
        answer(reply, 405, "GET only");
        return;
    }
    if (request.path == "/get") {
        std::lock_guard lock(mutex_);
        // The lock keeps state_ and getPage_ consistent against setState and setGetPage while the
        // reply is built.
        answer(reply, 200, getPage_.empty() ? state_ : getPage_);
        if (!getPage_.empty()) reply.contentType = "text/html";
    } else if (request.path == "/toggle") {
        std::lock_guard lock(mutex_);
        std::size_t unit = 0;
        // Units count from 1, and the query must be the bare number. With state "0101",
        // "/toggle?2" answers "0001", while "/toggle?0", "/toggle?5" or "/toggle?n=2" answer 400.
        if (!parseNumber(request.query, unit) || unit < 1 || unit > state_.size()) {
            answer(reply, 400, "bad unit");
            return;
        }
        char& c = state_[unit - 1];
        c = (c == '0') ? '1' : '0';
        answer(reply, 200, state_);
    } else if (request.path == "/csinfo") {
        // ordered_json keeps insertion order, so "mac" always comes before "info".
        nlohmann::ordered_json info;
        info["mac"] = options_.mac;
        info["info"] = options_.info;
        answer(reply, 200, info.dump());
        reply.contentType = "application/json";
    } else {
        answer(reply, 404, "not found");
    }
}

void FakeSwitchDevice::handleAdmin(const http::ServerRequest& request, http::ServerReply& reply) {
    const std::string& what = request.path;
    if (what == "/_fake/state") {
        // The body is taken as the new state unchecked; an empty state makes every toggle answer
        // 400.
        if (request.method == "POST" || request.method == "PUT") setState(request.body);
        answer(reply, 200, state());
    } else if (what == "/_fake/status") {
        int status = 0;
        if (!parseNumber(request.query, status) ||
            (status != 0 && (status < 100 || status > 599))) {
            answer(reply, 400, "status?N with N 0 or 100..599");
            return;
        }
        setForcedStatus(status);
        answer(reply, 200, "ok");
    } else if (what == "/_fake/delay") {
        long long ms = 0;
        if (!parseNumber(request.query, ms) || ms < 0) {
            answer(reply, 400, "delay?MS with MS >= 0");
            return;
        }
        setDelay(std::chrono::milliseconds(ms));
        answer(reply, 200, "ok");
    } else if (what == "/_fake/log") {
        std::string text;
        // Each entry gets its own trailing newline, and an empty log gives an empty body.
        for (const auto& entry : log_.entries()) text += entry + "\n";
        answer(reply, 200, std::move(text));
    } else if (what == "/_fake/clear-log") {
        log_.clear();
        answer(reply, 200, "ok");
    } else {
        answer(reply, 404, "unknown admin path");
    }
}

}  // namespace kq::fakes
