/*
 * Tests tDL downloads against a local HttpServer, scripted TCP servers and the fake file service.
 * They check what dl() and get() answer, what is left on disk, and what lastfile(), lasterror()
 * and lastFailure() report after each call. The Download fixture serves /file, /empty and a
 * 5000-byte /big, and answers 404 for anything else; each test gets its own folder under the temp
 * directory. DownloadTiming uses servers that stall or trickle to show which time-out ends a
 * download. The last test follows the process-wide downloader from startDownloader to
 * stopDownloader.
 */
#include "xlib/services/identity/tdl.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

#include "fakes/fake_file_service.h"
#include "fakes/http_echo_server.h"
#include "fakes/temp_folder.h"
#include "platform/http/curl_suite.h"
#include "platform/http/http_server.h"
#include "scripted_tcp_server.h"
#include "support/log_capture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Reads the file as raw bytes. A missing file gives an empty string, since the stream then reads
// nothing.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Files other than `keep` in the folder tree: leftovers of a failed write would show here.
std::size_t fileCount(const fs::path& dir) {
    // Counts every regular file under `dir`, at any depth. A folder that does not exist counts 0.
    std::size_t n = 0;
    if (!fs::exists(dir)) return 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) n += entry.is_regular_file();
    return n;
}

class Download : public CurlSuite {
protected:
    void SetUp() override {
        // The pid and the test name keep folders apart across tests and across runs at the same
        // time. remove_all clears whatever an earlier crashed run left.
        dir_ = fs::temp_directory_path() /
               ("kq_tdl_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        // The body of /file includes a newline and two control bytes, so any text-mode handling of
        // the download would show up as a mismatch.
        server_.setHandler([](const kq::http::ServerRequest& rq, kq::http::ServerReply& rp) {
            if (rq.path == "/file") {
                rp.body = "icon bytes\n\x01\x02";
            } else if (rq.path == "/empty") {
                rp.body.clear();
            } else if (rq.path == "/big") {
                rp.body.assign(5000, 'x');
            } else {
                rp.status = 404;
                rp.body = "no such file";
            }
        });
        // start binds the server before each test; errorText says why when it cannot.
        ASSERT_TRUE(server_.start()) << server_.errorText();
    }
    void TearDown() override {
        server_.stop();
        fs::remove_all(dir_);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server_.port()) + path;
    }

    kq::http::HttpServer server_;
    fs::path dir_;
};

TEST_F(Download, StatusOkSavesTheBodyInNewFolders) {
    struct Case {
        const char* path;
        std::string body;
    };
    const Case cases[] = {{"/file", "icon bytes\n\x01\x02"}, {"/empty", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        tDL d;
        // c.path + 1 drops the leading slash, so /file saves to a/b/file.svg. Neither a nor b
        // exists beforehand, so dl must create both folders.
        const fs::path target = dir_ / "a" / "b" / (std::string(c.path + 1) + ".svg");
        // /empty answers 200 with no body, so an empty file must still be made.
        EXPECT_EQ(d.dl(url(c.path), target.string()), 200);
        ASSERT_TRUE(fs::is_regular_file(target));
        EXPECT_EQ(readFile(target), c.body);
        EXPECT_EQ(d.lastfile(), target.string());
    }
    // Two cases and two files: a temporary file left beside either one would raise the count.
    EXPECT_EQ(fileCount(dir_), 2u);  // no temporary file left beside them
}

TEST_F(Download, OverwritesAnExistingFile) {
    tDL d;
    fs::create_directories(dir_);
    const fs::path target = dir_ / "x.svg";
    // The old content is longer than the new body, so a write that did not truncate the file would
    // leave a tail behind.
    std::ofstream(target) << "an older and longer cached copy";
    EXPECT_EQ(d.dl(url("/file"), target.string()), 200);
    EXPECT_EQ(readFile(target), "icon bytes\n\x01\x02");
}

TEST_F(Download, BackslashesAreFolderSeparators) {
    tDL d;
    // The name is passed with backslashes. The file lands under dir_/xicons/set/i.svg, and
    // lastfile reports that converted path.
    const std::string local = dir_.string() + "\\xicons\\set\\i.svg";
    EXPECT_EQ(d.dl(url("/file"), local), 200);
    EXPECT_TRUE(fs::is_regular_file(dir_ / "xicons" / "set" / "i.svg"));
    EXPECT_EQ(d.lastfile(), (dir_ / "xicons" / "set" / "i.svg").string());
}

TEST_F(Download, EmptyLocalNameDownloadsWithoutSaving) {
    tDL d;
    // The download still answers its status; with no name nothing is saved, and lastfile stays
    // empty.
    EXPECT_EQ(d.dl(url("/file"), ""), 200);
    EXPECT_EQ(d.lastfile(), "");
}

TEST_F(Download, NotFoundSavesNothingAndLogsTheStatus) {
    LogCapture log;
    tDL d;
    fs::create_directories(dir_);
    const fs::path kept = dir_ / "kept.svg";
    std::ofstream(kept) << "cached";
    EXPECT_EQ(d.dl(url("/nothing"), (dir_ / "new" / "n.svg").string()), 404);
    // A 404 neither creates the folder for a new target nor replaces an existing file. The status
    // itself is the answer.
    EXPECT_EQ(d.dl(url("/nothing"), kept.string()), 404);
    EXPECT_FALSE(fs::exists(dir_ / "new"));
    EXPECT_EQ(readFile(kept), "cached");
    EXPECT_EQ(d.lastfile(), "");
    EXPECT_TRUE(log.has("tDL", url("/nothing") + " - Not Found = 404",
                        static_cast<int>(TxLogLevel::Error)));
}

TEST_F(Download, FailuresAnswerMinusTwoAndLeaveNoFile) {
    LogCapture log;
    fs::create_directories(dir_);
    const fs::path blocker = dir_ / "plainfile";
    std::ofstream(blocker) << "a file where a folder should be";

    using Kind = kq::http::TransportFailure::Kind;
    struct Case {
        const char* label;
        std::string url;
        fs::path target;
        Kind kind;  // what the owner is told, to tell a host's failure from a file's
    };
    const Case cases[] = {
        {"dead port", "http://127.0.0.1:" + std::to_string(deadLoopbackPort()) + "/file",
         dir_ / "dead.svg", Kind::Connect},
        {"too large", url("/big"), dir_ / "big.svg", Kind::TooLarge},
        {"folder cannot be made", url("/file"), blocker / "sub" / "x.svg", Kind::Write},
        {"not http", "file:///etc/hostname", dir_ / "local.svg", Kind::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tDL d;
        // The limit is set in every case, but only /big exceeds it.
        d.hdown.maxBodyBytes = 1000;
        EXPECT_EQ(d.dl(c.url, c.target.string()), tDL::kFailed);
        EXPECT_FALSE(fs::exists(c.target));
        EXPECT_EQ(d.lastfile(), "");
        EXPECT_EQ(d.lastFailure(), c.kind);
        // Every failure also leaves a non-empty lasterror beside its kind.
        EXPECT_NE(d.lasterror(), "");
    }
    // Only the blocker is left: none of the four failures leaves a partial or temporary file.
    EXPECT_EQ(fileCount(dir_), 1u);  // only the blocker
    int errors = 0;
    for (const kq::log::LogRecord& r : log.records())
        errors += r.logClass == "tDL" && r.text.rfind("dl = ", 0) == 0 &&
                  r.level == static_cast<int>(TxLogLevel::Error);
    // Four cases give four error lines beginning "dl = ", one each.
    EXPECT_EQ(errors, 4);
}

TEST_F(Download, AFileOverTheLimitIsToldInWords) {
    LogCapture log;
    tDL d;
    d.hdown.maxBodyBytes = 1000;
    std::string body;
    EXPECT_EQ(d.get(url("/big"), body), tDL::kFailed);
    EXPECT_EQ(body, "");
    // The 1000 in the text is the maxBodyBytes set above, and the text begins with the URL.
    const std::string words = url("/big") + " is larger than the 1000 bytes allowed";
    EXPECT_EQ(d.lasterror(), words);
    EXPECT_TRUE(log.has("tDL", "dl = " + words, static_cast<int>(TxLogLevel::Error)));
    for (const kq::log::LogRecord& r : log.records()) {
        // The transport's own abort text for an over-limit write must not reach the log.
        EXPECT_EQ(r.text.find("Failure writing output"), std::string::npos) << r.text;
    }
}

TEST_F(Download, AReplyLeavesNoFailureKind) {
    tDL d;
    d.hdown.maxBodyBytes = 1000;
    std::string body;
    ASSERT_EQ(d.get(url("/big"), body), tDL::kFailed);
    ASSERT_TRUE(d.lastFailure().has_value());
    // Any reply, here a 404, clears the failure kind that the earlier over-limit call left, and
    // lasterror along with it.
    EXPECT_EQ(d.get(url("/nothing"), body), 404);
    EXPECT_FALSE(d.lastFailure().has_value());
    EXPECT_EQ(d.lasterror(), "");
    EXPECT_EQ(d.get(url("/file"), body), 200);
    EXPECT_FALSE(d.lastFailure().has_value());
}

// The time-outs limit connecting and each stall, not the whole download.
class DownloadTiming : public CurlSuite {};

TEST_F(DownloadTiming, StalledReplyFailsAfterAboutTheStallLimit) {
    // The server reads the head and then sends nothing until the client closes, so only a time-out
    // can end the download.
    ScriptedTcpServer server([](int fd, const std::atomic<bool>& stopping) {
        ScriptedTcpServer::waitForClose(fd, stopping);
    });
    tDL d;
    const fs::path target =
        fs::temp_directory_path() / ("kq_tdl_stall_" + std::to_string(getpid()));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(d.dl("http://127.0.0.1:" + std::to_string(server.port()) + "/x", target.string()),
              tDL::kFailed);
    const auto took = std::chrono::steady_clock::now() - start;
    // At least 1.5 s shows the downloader waited for the stall instead of failing at once; under
    // 10 s shows a bound applied.
    EXPECT_GE(took, 1500ms);
    EXPECT_LT(took, 10s);
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(DownloadTiming, SlowButSteadyReplyOutlastsTheStallLimit) {
    constexpr int kBytes = 10;
    ScriptedTcpServer server([](int fd, const std::atomic<bool>& stopping) {
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBytes) +
                                 "\r\nConnection: close\r\n\r\n";
        ScriptedTcpServer::sendAll(fd, head.data(), head.size());
        // The stopping check lets the server's destructor end the script early if the test has
        // already given up.
        for (int i = 0; i < kBytes && !stopping; ++i) {
            std::this_thread::sleep_for(350ms);  // 3.5 s in all: longer than the 2 s stall limit
            ScriptedTcpServer::sendAll(fd, "z", 1);
        }
    });
    tDL d;
    fs::path target = fs::temp_directory_path() / ("kq_tdl_slow_" + std::to_string(getpid()));
    EXPECT_EQ(d.dl("http://127.0.0.1:" + std::to_string(server.port()) + "/x", target.string()),
              200);
    EXPECT_EQ(readFile(target), std::string(kBytes, 'z'));
    fs::remove(target);
}

TEST_F(DownloadTiming, TlsPeerIsVerified) {
    kq::fakes::HttpEchoServer server({.tls = true});
    ASSERT_TRUE(server.start());
    const fs::path target = fs::temp_directory_path() / ("kq_tdl_tls_" + std::to_string(getpid()));
    tDL untrusted;
    // Without the fake's certificate as a trusted CA the peer check fails, and nothing is saved.
    EXPECT_EQ(untrusted.dl(server.baseUrl() + "/icons/a.svg", target.string()), tDL::kFailed);
    EXPECT_FALSE(fs::exists(target));

    tDL trusting;
    // With caFile set to the fake's certificate the same URL succeeds. The fake echoes the
    // requested path in its body.
    trusting.hdown.tls.caFile = server.certFile();
    EXPECT_EQ(trusting.dl(server.baseUrl() + "/icons/a.svg", target.string()), 200);
    EXPECT_NE(readFile(target).find("/icons/a.svg"), std::string::npos);
    fs::remove(target);
}

// A server that trickles or stalls after its head cannot hold a download past the bounds its
// owner sets (the icon store sets kSmallFileTimeouts; these are shorter to keep the test short).
TEST_F(DownloadTiming, TrickleAndStallEndByTheOwnersBounds) {
    using Kind = kq::http::TransportFailure::Kind;
    // total (1500 ms) is meant to end the trickle, and stall (1000 ms) to end the server that goes
    // quiet after its head; connect is kept looser than both.
    constexpr kq::http::Timeouts kTight{
        .connect = 2000ms,
        .total = 1500ms,
        .stall = 1000ms,
    };
    kq::fakes::TempFolder served("kq-tdl-served");
    // At one byte every 50 ms, 4000 bytes take 4000 / 20 = 200 s, far beyond any bound here.
    served.write("icons/set/slow.svg", std::string(4000, 'x'));  // 200 s at 20 bytes a second
    kq::fakes::FakeFileService trickling({.root = served.path()});
    ASSERT_TRUE(trickling.start());
    trickling.setFault("icons", {.paceBytes = 1, .pacePause = 50ms});
    ScriptedTcpServer stalling([](int fd, const std::atomic<bool>& stopping) {
        // Content-Length promises 4000 bytes, but only the four of "some" are sent before the
        // server waits for the client to close.
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\nsome";
        ScriptedTcpServer::sendAll(fd, head.data(), head.size());
        ScriptedTcpServer::waitForClose(fd, stopping);
    });

    struct Case {
        const char* label;
        std::string url;
        std::chrono::milliseconds bound;  // the one that should end it
    };
    const Case cases[] = {
        {"trickle", trickling.baseUrl() + "/icons/set/slow.svg", kTight.total},
        {"stall after the head", "http://127.0.0.1:" + std::to_string(stalling.port()) + "/x",
         kTight.stall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        tDL d;
        d.hdown.timeouts = kTight;
        std::string body;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(d.get(c.url, body), tDL::kFailed);
        const auto took = std::chrono::steady_clock::now() - start;
        // 200 ms under the bound allows for timer granularity, and 8 s over it allows for a slow
        // machine.
        EXPECT_GE(took, c.bound - 200ms);
        EXPECT_LT(took, c.bound + 8s);
        EXPECT_EQ(body, "");
        EXPECT_EQ(d.lastFailure(), Kind::Timeout);
        // Exactly one error line per failed download.
        EXPECT_EQ(log.find("tDL", TxLogLevel::Error, "dl = " + c.url).size(), 1u);
    }
}

// The process's own downloader: made by the start-up, one instance until the shutdown frees it.
TEST_F(Download, TheProcessDownloaderLivesFromStartToStop) {
    // Before startDownloader there is no process downloader, so dl() throws.
    EXPECT_THROW(dl(), std::logic_error);
    kq::services::startDownloader();
    tDL& process = dl();
    // A second start keeps the existing instance instead of making a new one.
    kq::services::startDownloader();  // again: the same one
    EXPECT_EQ(&dl(), &process);
    EXPECT_EQ(process.dl(url("/file"), (dir_ / "a" / "file.bin").string()), 200);
    EXPECT_EQ(readFile(dir_ / "a" / "file.bin"), "icon bytes\n\x01\x02");
    EXPECT_EQ(dl().lastfile(), (dir_ / "a" / "file.bin").string());
    kq::services::stopDownloader();
    // After stopDownloader the instance is gone, and dl() throws again.
    EXPECT_THROW(dl(), std::logic_error);
}

}  // namespace
