// Typed service calls against the fake file service: how each kind of operation travels, how
// results and failures come back, and the stall limit of each phase (the bounds of a whole call:
// rest_bounds_test.cpp).
#include "platform/rest/rest_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fakes/fake_file_service.h"
#include "fakes/temp_folder.h"
#include "platform/http/curl_suite.h"
#include "platform/rest/file_service.h"

using namespace std::chrono_literals;
using json = nlohmann::json;
using kq::fakes::FakeFileService;
using kq::fakes::FileServiceFault;
using kq::fakes::TempFolder;
using kq::rest::Client;
using kq::rest::FileService;
using kq::rest::RestError;

namespace {

// Each test gets a fresh fixture: a temp folder holding notes.txt (5 bytes) and bin/app.exe (3000
// 'x'), a fake file service serving that folder, and a Client aimed at it. Members are built in
// declaration order, which matters here: service_ reads folder_.path() and fs_ takes client_, so
// moving a member above the one it uses would hand it an unbuilt object.
class RestClientTest : public CurlSuite {
protected:
    void SetUp() override {
        folder_.write("notes.txt", "hello");
        folder_.write("bin/app.exe", std::string(3000, 'x'));
        // ASSERT_TRUE in SetUp stops the test before its body runs if the fake cannot start, so no
        // call is aimed at a dead port.
        ASSERT_TRUE(service_.start());
        client_.setServiceUri(service_.serviceUri() + "/");
    }

    // Runs `call`, expecting it to throw RestError; answers it.
    template <class F>
    RestError failure(F&& call) {
        try {
            call();
        } catch (const RestError& e) {
            return e;
        }
        // ADD_FAILURE records the failure without ending the test, so a placeholder Call error is
        // returned and the caller's checks on it can still run.
        ADD_FAILURE() << "the call did not fail";
        return RestError(RestError::Kind::Call, "none");
    }

    TempFolder folder_{"kq-rest"};
    // tapHeads makes the fake keep each request's raw head, which the first test reads through
    // rawHead.
    FakeFileService service_{{.root = folder_.path(), .tapHeads = true}};
    Client client_;
    FileService fs_{client_};
};

// Each case runs one operation and then reads back what the fake received, checking method, path
// under /api/FS/, query, body and Content-Type.
TEST_F(RestClientTest, OperationsTravelAsTheConventionSays) {
    struct Case {
        std::string operation;
        std::function<void()> call;
        std::string method;
        std::string query;
        json body;  // null: the raw body below
        std::string rawBody;
        std::string contentType;
    };
    const std::vector<Case> cases = {
        {"GetPathMap", [&] { fs_.GetPathMap(); }, "POST", "", json::object(), "",
         "application/json; charset=utf-8"},
        {"GetServerDir", [&] { fs_.GetServerDir(); }, "GET", "", nullptr, "", ""},
        {"GetItems", [&] { fs_.GetItems("d:\\files", "*.txt", false, true, true); }, "POST", "",
         json{{"apath", "d:\\files"},
              {"amask", "*.txt"},
              {"doDirs", false},
              {"doFiles", true},
              {"doRecurse", true}},
         "", "application/json; charset=utf-8"},
        {"Uploadfile", [&] { fs_.Uploadfile("raw\x01", "d:\\files\\up load.bin"); }, "POST",
         "afile=d%3A%5Cfiles%5Cup%20load.bin", nullptr, "raw\x01", "application/octet-stream"},
        {"UploadfileAUtoName", [&] { fs_.UploadfileAUtoName("abc", ".txt"); }, "POST", "aExt=.txt",
         nullptr, "abc", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        c.call();
        // lastRequest is kept per operation, so each case reads its own request even though
        // earlier cases also hit the service.
        const auto seen = service_.lastRequest(c.operation);
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->method, c.method);
        EXPECT_EQ(seen->path, "/api/FS/" + c.operation);
        EXPECT_EQ(seen->query, c.query);
        // JSON bodies are compared after parsing, so key order and spacing in what the client
        // sends do not matter.
        if (c.body.is_null()) {
            EXPECT_EQ(seen->body, c.rawBody);
        } else {
            EXPECT_EQ(json::parse(seen->body), c.body);
        }
        EXPECT_EQ(seen->header("Content-Type").value_or(""), c.contentType);
        // rfind with position 0 is a starts-with test: the request line must begin with the method
        // and a space.
        EXPECT_TRUE(seen->rawHead.rfind(c.method + " ", 0) == 0);
        EXPECT_NE(seen->rawHead.find(" HTTP/1.1\r\n"), std::string::npos);
    }
    // The fake maps d:\files onto the temp folder, so the Uploadfile case leaves its bytes in the
    // folder root under the decoded name with its space.
    EXPECT_EQ(kq::fakes::readAll(folder_ / "up load.bin"), "raw\x01");
}

// Each result kind comes back in its own type: string, boolean, integer, text, raw bytes and
// parsed JSON.
TEST_F(RestClientTest, ResultsComeBackByKind) {
    EXPECT_EQ(fs_.GetPathMap(), "/files=d:\\files");
    EXPECT_EQ(fs_.GetDelim(), "\\");
    EXPECT_TRUE(fs_.GetBoolean());
    EXPECT_EQ(fs_.GetInteger(), 42);
    EXPECT_EQ(fs_.DownloadFileText("d:\\files\\notes.txt"), "hello");
    EXPECT_EQ(fs_.DownloadFileBytes("d:\\files\\bin\\app.exe"), std::string(3000, 'x'));
    const json record = fs_.GetFile("d:\\files\\notes.txt");
    EXPECT_EQ(record["Size"], 5);
    const json list = fs_.GetItems("d:\\files", "*", true, true, true);
    EXPECT_EQ(list["files"].size(), 4u);  // the root, notes.txt, bin, bin\app.exe
    const json uploaded = fs_.UploadfileAUtoName("abc", "txt");
    // The extension is passed without a dot here and with one in the first test; the name still
    // ends in .txt. The counter reads 1 because every test starts with a fresh fixture and folder.
    EXPECT_EQ(uploaded["FullFN"], "d:\\files\\uploads\\upload-1.txt");
    // Deleting reports false for a file already gone instead of throwing, so the second call
    // returns false.
    EXPECT_TRUE(fs_.DeleteFile("d:\\files\\notes.txt"));
    EXPECT_FALSE(fs_.DeleteFile("d:\\files\\notes.txt"));
}

// A non-success reply throws a Status error that carries both the code and the reason phrase.
// what() begins with the statusText form and then adds text in parentheses.
TEST_F(RestClientTest, FailedRepliesThrowWithTheStatusText) {
    service_.setFault("GetPathMap", {.status = 503});
    const RestError e = failure([&] { fs_.GetPathMap(); });
    EXPECT_EQ(e.kind(), RestError::Kind::Status);
    EXPECT_EQ(e.status(), 503);
    EXPECT_EQ(e.reason(), "Service Unavailable");
    EXPECT_STREQ(e.what(), "503:Service Unavailable (fault switch for GetPathMap)");

    // A missing file fails with 404 even though no fault is set.
    const RestError missing = failure([&] { fs_.DownloadFileBytes("d:\\files\\none.bin"); });
    EXPECT_EQ(missing.status(), 404);

    // A Client given no service URI fails as Call, not as Transport or Status.
    Client unset;
    FileService nowhere(unset);
    EXPECT_EQ(failure([&] { nowhere.GetDelim(); }).kind(), RestError::Kind::Call);
}

// The 500 reply to a streamed download throws and never reaches the sink, so written stays empty.
TEST_F(RestClientTest, AStreamReplyOtherThan200NeverReachesTheSink) {
    service_.setFault("DownloadFile", {.status = 500});
    std::string written;
    const RestError e = failure([&] {
        fs_.DownloadFile("d:\\files\\bin\\app.exe", [&](std::string_view piece) {
            written.append(piece);
            return true;
        });
    });
    EXPECT_EQ(e.status(), 500);
    EXPECT_EQ(written, "");
}

// The request hook sees every outgoing call and may set headers on it. The response hook also sees
// replies whose calls then throw, as with the 500 here.
TEST_F(RestClientTest, HooksSeeEveryCallAndEveryReply) {
    std::vector<std::string> calls;
    std::vector<std::string> replies;
    client_.setRequestHook([&](kq::rest::OutgoingCall& call) {
        calls.push_back(call.operation);
        // A header with an empty value is still sent and arrives present but empty; the check
        // below tests for optional("") rather than nullopt.
        call.setHeader("wsg", "");
        call.setHeader("CPU", "BOX");
    });
    client_.setResponseHook([&](const kq::rest::OutgoingCall& call, const kq::http::Response& r) {
        replies.push_back(call.operation + " " + std::to_string(r.status) + " " + r.reason);
    });
    fs_.GetDelim();
    service_.setFault("GetPathMap", {.status = 500});
    failure([&] { fs_.GetPathMap(); });
    EXPECT_EQ(calls, (std::vector<std::string>{"GetDelim", "GetPathMap"}));
    EXPECT_EQ(replies, (std::vector<std::string>{"GetDelim 200 OK",
                                                 "GetPathMap 500 Internal Server Error"}));
    const auto seen = service_.lastRequest("GetDelim");
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->header("wsg"), std::optional<std::string>(""));
    EXPECT_EQ(seen->header("CPU"), std::optional<std::string>("BOX"));
}

TEST_F(RestClientTest, RepliesOverTheCapFail) {
    // The cap of 1000 is below the 3000 bytes of app.exe, so the download fails as a Transport
    // error whose message contains "too large".
    client_.settings().maxStreamBytes = 1000;
    const RestError e = failure([&] { fs_.DownloadFileBytes("d:\\files\\bin\\app.exe"); });
    EXPECT_EQ(e.kind(), RestError::Kind::Transport);
    EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
}

// Time-outs limit each phase: a reply that keeps moving may take many times the limit.
TEST_F(RestClientTest, TimeOutsArePerPhaseNotPerCall) {
    // The limit is fifty times the pace of the steady reply, so a busy machine that delays a
    // piece now and then cannot turn it into a stall.
    constexpr auto kLimit = 250ms;
    // 5 MiB is 160 pieces of 32 KiB, which gives the steady case its length.
    const std::string big(5u * 1024u * 1024u, 'b');
    folder_.write("big.bin", big);
    // The hook sets both per-call limits on every call, so connect and stall are each 250 ms in
    // all three cases.
    client_.setRequestHook([&](kq::rest::OutgoingCall& call) {
        call.timeouts.connect = kLimit;
        call.timeouts.stall = kLimit;
    });
    struct Case {
        std::string name;
        FileServiceFault fault;
        bool ok;
    };
    const std::vector<Case> cases = {
        // 160 pieces 5 ms apart: over three times the limit in all, never near it without a byte.
        {"slow but steady", {.paceBytes = 32u * 1024u, .pacePause = 5ms}, true},
        {"stalls halfway", {.midPause = 3000ms}, false},
        {"late head", {.delay = 3000ms}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service_.setFault("DownloadFile", c.fault);
        std::size_t received = 0;
        // received is reset to zero for each case before its download starts.
        auto download = [&] {
            fs_.DownloadFile("d:\\files\\big.bin", [&](std::string_view piece) {
                received += piece.size();
                return true;
            });
        };
        const auto started = std::chrono::steady_clock::now();
        if (c.ok) {
            ASSERT_NO_THROW(download());
            EXPECT_EQ(received, big.size());
            // 160 pieces 5 ms apart take at least 800 ms, more than the 750 ms of three limits, so
            // success here shows the total time was never what was being limited.
            EXPECT_GT(std::chrono::steady_clock::now() - started, 3 * kLimit);
        } else {
            const RestError e = failure(download);
            EXPECT_EQ(e.kind(), RestError::Kind::Transport);
            EXPECT_EQ(e.transport(), kq::http::TransportFailure::Kind::Timeout);
            EXPECT_NE(std::string(e.what()).find("timeout"), std::string::npos) << e.what();
            // The fake's pause is 3000 ms, so finishing in under 2500 ms shows that the stall or
            // connect timer ended the call rather than the pause running out.
            EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms);
        }
    }
}

// The fake serves TLS here. No client lives in this fixture; each case builds its own Client, so a
// CA file set in one case cannot carry over to the next.
class RestTlsTest : public CurlSuite {
protected:
    void SetUp() override { ASSERT_TRUE(service_.start()); }
    TempFolder folder_{"kq-rest-tls"};
    FakeFileService service_{{.root = folder_.path(), .tls = true}};
};

TEST_F(RestTlsTest, OnlyTheTrustedCaIsAccepted) {
    struct Case {
        std::string name;
        bool trustTestCa;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"system store only", false, false},
        {"test CA", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Client client;
        client.setServiceUri(service_.serviceUri());
        // Only the service's own certificate file is added as a CA; without it the client is left
        // with the system store, which does not know the fake's certificate.
        if (c.trustTestCa) client.settings().tls.caFile = service_.certFile();
        FileService fs(client);
        if (c.accepted) {
            EXPECT_EQ(fs.GetDelim(), "\\");
        } else {
            try {
                fs.GetDelim();
                ADD_FAILURE() << "accepted an unknown CA";
            } catch (const RestError& e) {
                EXPECT_EQ(e.kind(), RestError::Kind::Transport);
                EXPECT_EQ(e.transport(), kq::http::TransportFailure::Kind::Tls);
                EXPECT_NE(std::string(e.what()).find("tls"), std::string::npos) << e.what();
            }
        }
    }
}

// statusText joins the code and the reason with ':' and turns each CR LF pair into a comma. A lone
// LF or CR is left as it is, so "a\r\n\r\nb" becomes "a,,b" and an empty reason leaves "404:".
TEST(RestText, StatusTextIsOneLine) {
    struct Case {
        long status;
        std::string reason;
        std::string text;
    };
    const std::vector<Case> cases = {
        {500, "Internal Server Error", "500:Internal Server Error"},
        {503, "Busy\r\nTry later", "503:Busy,Try later"},
        {502, "a\r\n\r\nb", "502:a,,b"},
        {400, "lone\nfeed\r", "400:lone\nfeed\r"},
        {404, "", "404:"},
    };
    for (const auto& c : cases) EXPECT_EQ(kq::rest::statusText(c.status, c.reason), c.text);
}

// Letters, digits and -._~ stay as they are; every other byte becomes %XX in upper case, '/'
// included. A multibyte character is encoded one byte at a time, so \xC3\xA4 becomes %C3%A4.
TEST(RestText, QueryValuesArePercentEncoded) {
    EXPECT_EQ(kq::rest::queryEncode("d:\\a b/c.txt"), "d%3A%5Ca%20b%2Fc.txt");
    EXPECT_EQ(kq::rest::queryEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(kq::rest::queryEncode("\xC3\xA4&="), "%C3%A4%26%3D");
}

}  // namespace
