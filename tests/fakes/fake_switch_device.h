#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "fakes/http_request_log.h"
#include "fakes/interruptible_delay.h"
#include "platform/http/http_fwd.h"

namespace kq::fakes {

struct FakeSwitchDeviceOptions {
    std::string state = "0101";
    std::string mac = "02:00:00:00:4b:5a";
    std::string info = "KQZ fake switch";
    std::string host = "127.0.0.1";
};

// A KQZ switch device on loopback. Device paths (GET):
//   /get        the state text exactly, one character per unit, no line end (or the page
//               of setGetPage)
//   /toggle?N   flips unit N ('0' <-> '1'; anything else becomes '0'), answers the new state;
//               400 when N is not a unit number
//   /csinfo     {"mac":...,"info":...}
// Admin paths for shell checks (not logged, not delayed, not forced):
//   GET /_fake/state, POST /_fake/state (body = new state), /_fake/status?N (0: normal),
//   /_fake/delay?MS, GET /_fake/log (one line per request), /_fake/clear-log
class FakeSwitchDevice {
public:
    explicit FakeSwitchDevice(FakeSwitchDeviceOptions options = {});
    ~FakeSwitchDevice();

    FakeSwitchDevice(const FakeSwitchDevice&) = delete;
    FakeSwitchDevice& operator=(const FakeSwitchDevice&) = delete;

    bool start(int port = 0);  // 0: an ephemeral port
    void stop();               // cuts running delays short
    bool restart();            // listens again on the port of the last start
    bool running() const;
    int port() const;
    std::string baseUrl() const;  // "http://127.0.0.1:<port>/"

    std::string state() const;
    void setState(std::string state);
    void setForcedStatus(int status);  // every device path answers this, empty body; 0: off
    void setDelay(std::chrono::milliseconds delay);
    // "/get" answers this page (status 200, text/html) instead of the state, as a web server
    // where the device should be does; empty: off.
    void setGetPage(std::string page);
    // A web page of exactly `size` characters, for setGetPage.
    static std::string webPage(std::size_t size);

    // Device requests as "/get", "/toggle?2", "/csinfo".
    HttpRequestLog& log() { return log_; }
    const HttpRequestLog& log() const { return log_; }

private:
    void handle(const http::ServerRequest& request, http::ServerReply& reply);
    void handleAdmin(const http::ServerRequest& request, http::ServerReply& reply);
    void handleDevice(const http::ServerRequest& request, http::ServerReply& reply);

    FakeSwitchDeviceOptions options_;
    mutable std::mutex mutex_;  // state_, getPage_
    std::string state_;
    std::string getPage_;
    std::atomic<int> forcedStatus_{0};
    std::atomic<long long> delayMs_{0};
    HttpRequestLog log_;
    InterruptibleDelay delay_;
    std::unique_ptr<http::HttpServer> server_;
};

}  // namespace kq::fakes
