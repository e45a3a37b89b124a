// The file-service client against a service that is slow rather than broken: every call ends by
// its bound with an error that says so, a download leaves nothing behind, a service that never
// answers leaves the client not ready, and a time-out does not spoil the client for the next
// call. The bounds are made short here so the tests are; the program's are those of
// kq::http::kCallTimeouts and kDownloadTimeouts, within txFS::kTimeoutMs per phase.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_file_service.h"
#include "fakes/slow_peer.h"
#include "fakes/temp_folder.h"
#include "platform/http/curl_suite.h"
#include "platform/rest/rest_error.h"
#include "support/log_capture.h"
#include "xlib/services/files/txfs.h"

using namespace std::chrono_literals;
using kq::fakes::countFiles;
using kq::fakes::FakeFileService;
using kq::fakes::FileServiceFault;
using kq::fakes::TempFolder;
using Clock = std::chrono::steady_clock;

namespace {

class SlowService : public CurlSuite {
protected:
    void SetUp() override {
        server_.write("xApps/app/app.exe", std::string(3000, 'x'));
        server_.write("notes.txt", "hello");
        ASSERT_TRUE(fake_.start());
        fs_ = txDataService::Create<txFS>("");
        fs_->SetURI(fake_.serviceUri());
        ASSERT_TRUE(fs_->Ready()) << fs_->error();
    }

    kq::rest::ClientSettings& settings() { return fs_->Connection()->xdclient().settings(); }

    TempFolder server_{"kq-txfs-slow"};
    FakeFileService fake_{{.root = server_.path()}};
    std::unique_ptr<txFS> fs_;
};

struct Row {
    const char* name;
    const char* operation;  // the one the service is slow at
    FileServiceFault fault;
    std::function<void(txFS&)> call;
    std::chrono::milliseconds callTotal{0};  // 0: the program's
    int phaseMs = 0;                         // the client's time-out per phase; 0: the program's
    std::chrono::milliseconds least{0};
    std::string says;  // the error begins so
};

TEST_F(SlowService, EachCallEndsByItsBoundWithAClearError) {
    const std::vector<Row> rows = {
        {.name = "a record trickled a byte at a time",
         .operation = "GetFile",
         .fault = {.paceBytes = 1, .pacePause = 50ms},
         .call = [](txFS& fs) { fs.GetFile("xApps\\app\\app.exe", true); },
         .callTotal = 800ms,
         .least = 750ms,
         .says = "GetFile: timeout: Operation timed out after "},
        {.name = "a listing stalled after its head, by the phase limit",
         .operation = "GetItems",
         .fault = {.headPause = 30s},
         .call = [](txFS& fs) { fs.GetFiles("xApps", true, true); },
         .phaseMs = 400,
         .least = 350ms,
         .says = "GetItems: timeout: no data moved for 400 ms"},
        {.name = "a listing stalled after its head, by the call's total",
         .operation = "GetItems",
         .fault = {.headPause = 30s},
         .call = [](txFS& fs) { fs.GetFolders("", false, true); },
         .callTotal = 800ms,
         .least = 750ms,
         .says = "GetItems: timeout: Operation timed out after "},
        {.name = "names that never come",
         .operation = "GetNames",
         .fault = {.delay = 30s},
         .call = [](txFS& fs) { fs.GetAllNames("", true); },
         .callTotal = 800ms,
         .least = 750ms,
         .says = "GetNames: timeout: Operation timed out after "},
        {.name = "a text trickled a byte at a time",
         .operation = "DownloadFileText",
         .fault = {.paceBytes = 1, .pacePause = 50ms},
         .call = [](txFS& fs) { fs.DownloadText("notes.txt", true); },
         .callTotal = 800ms,
         .least = 750ms,
         .says = "DownloadFileText: timeout: Operation timed out after "},
    };
    const kq::http::Timeouts program = settings().callTimeouts;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fake_.clearFaults();
        fake_.setFault(row.operation, row.fault);
        settings().callTimeouts = program;
        if (row.callTotal.count() > 0) settings().callTimeouts.total = row.callTotal;
        fs_->setTimeout(row.phaseMs > 0 ? row.phaseMs : txFS::kTimeoutMs);
        const auto started = Clock::now();
        try {
            row.call(*fs_);
            ADD_FAILURE() << "the call did not fail";
        } catch (const kq::rest::RestError& e) {
            EXPECT_EQ(e.kind(), kq::rest::RestError::Kind::Transport);
            EXPECT_EQ(std::string(e.what()).rfind(row.says, 0), 0u) << e.what();
        }
        const auto took = Clock::now() - started;
        EXPECT_GE(took, row.least);
        EXPECT_LT(took, 5000ms);

        // The client is as good as before for the next call.
        fake_.clearFaults();
        auto record = fs_->GetFile("notes.txt", true);
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->Exists);
    }
}

// A download that moves too slowly fails by the low-speed rule of its bounds, and one stalled
// after its head by the phase limit; either leaves no file, and the record says why.
TEST_F(SlowService, ASlowDownloadEndsByItsBoundAndLeavesNothing) {
    struct Case {
        const char* name;
        FileServiceFault fault;
        kq::http::Timeouts streamTimeouts;
        int phaseMs;
    };
    const Case cases[] = {
        {"trickled a byte at a time",
         {.paceBytes = 1, .pacePause = 50ms},
         {.connect = 5s, .total = 1h, .lowSpeedTime = 1s, .lowSpeedBytesPerSecond = 1024},
         txFS::kTimeoutMs},
        {"stalled after its head", {.headPause = 30s}, kq::http::kDownloadTimeouts, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = fs_->GetFile("xApps\\app\\app.exe", true);
        ASSERT_NE(record, nullptr);
        fake_.setFault("DownloadFile", c.fault);
        settings().streamTimeouts = c.streamTimeouts;
        fs_->setTimeout(c.phaseMs);
        TempFolder local("kq-txfs-slow-local");
        const auto started = Clock::now();
        fs_->Download(record.get(), (local / "app.exe").string(), false);
        EXPECT_LT(Clock::now() - started, 8000ms);
        EXPECT_NE(record->Error.find("DownloadFile: timeout: "), std::string::npos)
            << record->Error;
        EXPECT_EQ(record->local().error, record->Error);
        EXPECT_FALSE(record->downloaded);
        EXPECT_EQ(countFiles(local.path()), 0u);
    }
}

// A service that takes the connection and never answers: init ends by the call's bound, the
// client is not ready, and the reason is its error and a log record.
TEST_F(SlowService, AServiceThatNeverAnswersLeavesTheClientNotReady) {
    LogCapture log;
    for (kq::fakes::SlowMode mode : {kq::fakes::SlowMode::Silent, kq::fakes::SlowMode::Trickle,
                                     kq::fakes::SlowMode::StallAfterHead}) {
        SCOPED_TRACE(kq::fakes::modeName(mode));
        kq::fakes::SlowPeer peer({.mode = mode, .pace = 100ms});
        ASSERT_TRUE(peer.start());
        auto fs = txDataService::Create<txFS>("");
        fs->Connection()->xdclient().settings().callTimeouts.total = 800ms;
        const auto started = Clock::now();
        fs->SetURI(peer.baseUrl() + "/api");
        EXPECT_LT(Clock::now() - started, 5000ms);
        EXPECT_FALSE(fs->Ready());
        EXPECT_EQ(fs->error().rfind("GetPathMap: timeout: ", 0), 0u) << fs->error();
        EXPECT_EQ(peer.log().entries(), std::vector<std::string>{"POST /api/FS/GetPathMap"});
        EXPECT_FALSE(log.find("txFS", TxLogLevel::Error, "init " + peer.baseUrl()).empty());
        log.clear();
    }
}

}  // namespace
