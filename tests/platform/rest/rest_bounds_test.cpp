// The bounds of typed calls against a file service that is slow rather than broken: a document
// call meets callTimeouts, a stream meets streamTimeouts (and not the call's), and the cancel
// flag ends a call that the service holds up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_file_service.h"
#include "fakes/temp_folder.h"
#include "platform/http/curl_suite.h"
#include "platform/rest/file_service.h"
#include "platform/rest/rest_client.h"

using namespace std::chrono_literals;
using kq::fakes::FakeFileService;
using kq::fakes::FileServiceFault;
using kq::fakes::TempFolder;
using kq::rest::Client;
using kq::rest::FileService;
using kq::rest::RestError;
using Clock = std::chrono::steady_clock;

namespace {

// Serves one 3000-byte file from a temporary folder through the fake file service; each case sets
// faults that slow the service down rather than break it.
class RestBounds : public CurlSuite {
protected:
    void SetUp() override {
        // The file is written before the service starts; its 3000 bytes are what the steady-stream
        // row expects to receive.
        folder_.write("bin/app.exe", std::string(3000, 'x'));
        ASSERT_TRUE(service_.start());
        client_.setServiceUri(service_.serviceUri());
    }

    // The error `call` throws (none: a failure of the test), and how long it took.
    std::pair<std::optional<RestError>, Clock::duration> failure(
        const std::function<void()>& call) {
        // The start time is taken before the call, so the duration also counts when the call
        // throws.
        const auto started = Clock::now();
        try {
            call();
        } catch (const RestError& e) {
            return {e, Clock::now() - started};
        }
        return {std::nullopt, Clock::now() - started};
    }

    void getFile() { fs_.GetFile("d:\\files\\bin\\app.exe"); }
    void download() {
        // The callback counts each piece and returns true to let the download go on.
        fs_.DownloadFile("d:\\files\\bin\\app.exe", [this](std::string_view piece) {
            received_ += piece.size();
            return true;
        });
    }

    TempFolder folder_{"kq-rest-bounds"};
    FakeFileService service_{{.root = folder_.path()}};
    Client client_;
    FileService fs_{client_};
    std::size_t received_ = 0;
};

// The defaults are the client's normal call and download timeouts and an expected failure whose
// message contains "timeout" within 0 to 3 s; each row overrides only the fields it tests.
struct Row {
    const char* name;
    const char* operation;  // GetFile (a document) or DownloadFile (a stream)
    FileServiceFault fault;
    kq::http::Timeouts callTimeouts = kq::http::kCallTimeouts;
    kq::http::Timeouts streamTimeouts = kq::http::kDownloadTimeouts;
    bool ok = false;
    std::chrono::milliseconds least{0};
    std::chrono::milliseconds most{3000};
    const char* says = "timeout";  // in the message of a failure
};

TEST_F(RestBounds, EachKindOfCallMeetsItsOwnBounds) {
    // Worked bounds: one byte every 50 ms under a 700 ms total fails after about 700 ms, hence the
    // least of 650 ms. That trickle is about 20 B/s, below the 1024 B/s low-speed floor, so the
    // stream row fails after about 1 s. The steady stream sends 3000 / 100 = 30 pieces 30 ms
    // apart, about 900 ms, which is past the call's 300 ms total; it must still succeed because
    // streams use only streamTimeouts.
    const std::vector<Row> rows = {
        {.name = "a document trickled a byte at a time meets the call's total",
         .operation = "GetFile",
         .fault = {.paceBytes = 1, .pacePause = 50ms},
         .callTimeouts = {.connect = 5s, .total = 700ms, .stall = 5s},
         .least = 650ms},
        {.name = "a document stalled after its head meets the call's stall limit",
         .operation = "GetFile",
         .fault = {.headPause = 30s},
         .callTimeouts = {.connect = 5s, .total = 30s, .stall = 400ms},
         .least = 350ms,
         .says = "no data moved for 400 ms"},
        {.name = "a document that never comes meets the call's total",
         .operation = "GetFile",
         .fault = {.delay = 30s},
         .callTimeouts = {.connect = 5s, .total = 600ms},
         .least = 550ms},
        {.name = "a stream stalled after its head meets the stream's stall limit",
         .operation = "DownloadFile",
         .fault = {.headPause = 30s},
         .streamTimeouts = {.connect = 5s, .total = 30s, .stall = 400ms},
         .least = 350ms,
         .says = "no data moved for 400 ms"},
        {.name = "a stream trickled a byte at a time meets the low-speed rule",
         .operation = "DownloadFile",
         .fault = {.paceBytes = 1, .pacePause = 50ms},
         .streamTimeouts = {.connect = 5s,
                            .total = 30s,
                            .lowSpeedTime = 1s,
                            .lowSpeedBytesPerSecond = 1024,
                            .stall = 5s},
         .least = 950ms,
         .most = 6000ms},
        // The call's short total does not reach a stream that keeps moving for longer.
        {.name = "a steady stream outlasts the call's total",
         .operation = "DownloadFile",
         .fault = {.paceBytes = 100, .pacePause = 30ms},
         .callTimeouts = {.connect = 5s, .total = 300ms},
         .ok = true,
         .least = 800ms,
         .most = 20000ms},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Faults are cleared so that only this row's fault applies.
        service_.clearFaults();
        service_.setFault(row.operation, row.fault);
        // Both timeout sets are assigned in every row, so an earlier row's settings cannot carry
        // over.
        client_.settings().callTimeouts = row.callTimeouts;
        client_.settings().streamTimeouts = row.streamTimeouts;
        // Reset so that the byte count belongs to this row alone.
        received_ = 0;
        const bool stream = std::string(row.operation) == "DownloadFile";
        const auto [error, took] = failure([&] { stream ? download() : getFile(); });
        EXPECT_GE(took, row.least);
        EXPECT_LT(took, row.most);
        if (row.ok) {
            EXPECT_FALSE(error) << error->what();
            EXPECT_EQ(received_, 3000u);
            continue;
        }
        ASSERT_TRUE(error) << "the call did not fail";
        EXPECT_EQ(error->kind(), RestError::Kind::Transport);
        const std::string text = error->what();
        // Every timeout must be a transport error whose message starts with the operation name and
        // "timeout: " and contains the row's text, such as the 400 ms of the stall limit.
        EXPECT_EQ(text.rfind(std::string(row.operation) + ": timeout: ", 0), 0u) << text;
        EXPECT_NE(text.find(row.says), std::string::npos) << text;
    }
}

// The cancel flag ends a call that the service holds up, however long its bounds are; once set,
// nothing more is sent.
TEST_F(RestBounds, TheCancelFlagEndsAHeldCallAtOnce) {
    std::atomic<bool> cancel{false};
    // The client reads this flag while the call runs on another thread, hence std::atomic.
    client_.settings().cancel = &cancel;
    struct Held {
        const char* name;
        const char* operation;
        FileServiceFault fault;
    };
    const Held cases[] = {
        {"a trickled document", "GetFile", {.paceBytes = 1, .pacePause = 50ms}},
        {"a document stalled after its head", "GetFile", {.headPause = 30s}},
        {"a trickled stream", "DownloadFile", {.paceBytes = 1, .pacePause = 50ms}},
        {"a stream stalled halfway", "DownloadFile", {.midPause = 30s}},
    };
    for (const Held& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left the flag set; without this reset the next call would end before
        // it is sent.
        cancel = false;
        service_.clearFaults();
        service_.setFault(c.operation, c.fault);
        const std::size_t before = service_.log().size();
        const bool stream = std::string(c.operation) == "DownloadFile";
        // The call runs on its own thread so that this thread can set the flag; the lambda also
        // returns when the call ended.
        auto held = std::async(std::launch::async, [&] {
            auto outcome = failure([&] { stream ? download() : getFile(); });
            return std::make_pair(outcome.first, Clock::now());
        });
        // Waiting until the service has logged the request makes the cancel hit a call that is in
        // flight rather than one not yet sent.
        ASSERT_TRUE(service_.log().waitForCount(before + 1, 5s));
        // The call is still running after 150 ms, which shows that the service is holding it.
        ASSERT_EQ(held.wait_for(150ms), std::future_status::timeout) << "the service holds it";
        // Taken just before the flag is set, so the measured time excludes the waits above.
        const auto cancelled = Clock::now();
        cancel = true;
        ASSERT_EQ(held.wait_for(10s), std::future_status::ready);
        const auto [error, ended] = held.get();
        // Left to the client's bounds, each call would last 5 s or more.
        EXPECT_LT(ended - cancelled, 2s);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), RestError::Kind::Transport);
        EXPECT_EQ(std::string(error->what()).rfind(std::string(c.operation) + ": cancelled: ", 0),
                  0u)
            << error->what();
    }
    // The flag is still set from the last case, so a new call must fail before sending, and the
    // service's log must not grow.
    const std::size_t sent = service_.log().size();
    const auto [error, took] = failure([&] { getFile(); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "GetFile: cancelled: cancelled before sending");
    EXPECT_EQ(service_.log().size(), sent);
}

}  // namespace
