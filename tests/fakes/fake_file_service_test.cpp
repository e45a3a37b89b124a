// The fake file service as a client sees it on the wire: operations, records, faults and its
// request log. Spoken to with the plain HTTP layer, not with the file-service client.
#include "fakes/fake_file_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fakes/temp_folder.h"
#include "platform/http/curl_global.h"
#include "platform/http/execute.h"

using namespace std::chrono_literals;
using json = nlohmann::json;
using kq::fakes::FakeFileService;
using kq::fakes::FileServiceFault;
using kq::fakes::TempFolder;

namespace {

// 2024-05-01 10:20:30.123 UTC.
constexpr std::int64_t kWhen = 1714558830123;

// Each test gets a fresh temporary folder with fixed content and its own service on a free port;
// curl's global state is set up once for the whole suite.
class FakeFileServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { curl_ = std::make_unique<kq::http::CurlGlobal>(); }
    static void TearDownTestSuite() { curl_.reset(); }

    void SetUp() override {
        // The write time is set so that svWriteTime can be compared with kWhen; the content is 19
        // bytes, which is the Size the record test expects.
        kq::fakes::setWriteTimeMs(folder_.write("xApps/app/app.exe", "MZ executable bytes"), kWhen);
        folder_.write("icons/set/a.svg", "<svg/>");
        folder_.write("icons/set/b.png", "png");
        folder_.write("notes.txt", "hello\nworld");
        // Port 0 by default, so the service takes any free port.
        ASSERT_TRUE(service_.start());
    }

    // query must begin with '?' because it is appended straight after the operation name.
    kq::http::Result call(const std::string& method, const std::string& operation,
                          const std::string& body = "{}", const std::string& query = "") {
        kq::http::Request r;
        r.method = method;
        r.url = service_.serviceUri() + "/FS/" + operation + query;
        r.body = body;
        // Every call sends a JSON Content-Type, the raw uploads included.
        r.headerLines = {"Content-Type: application/json"};
        r.timeouts.connect = 2000ms;
        r.timeouts.total = 10000ms;
        return kq::http::execute(r);
    }
    // Gives null on a transport failure and a discarded value for a body that is not JSON, so a
    // test fails its comparisons instead of throwing.
    json callJson(const std::string& operation, const json& params) {
        const auto result = call("POST", operation, params.dump());
        EXPECT_TRUE(result.ok()) << result.failure.message;
        if (!result.ok()) return nullptr;
        EXPECT_EQ(result.response->status, 200) << result.response->body;
        return json::parse(result.response->body, nullptr, false);
    }

    TempFolder folder_{"kq-fakefs"};
    // Members are initialized in declaration order, so folder_ exists before service_ reads its
    // path.
    FakeFileService service_{{.root = folder_.path()}};

private:
    static inline std::unique_ptr<kq::http::CurlGlobal> curl_;
};

TEST_F(FakeFileServiceTest, ScalarOperationsAnswerAValueMember) {
    struct Case {
        std::string method;
        std::string operation;
        std::string body;
        json value;
    };
    // The default path map "/files=d:\\files" makes "d:\\files" the server name of the temporary
    // folder, which every expected value below follows.
    const std::vector<Case> cases = {
        {"POST", "GetPathMap", "{}", "/files=d:\\files"},
        {"GET", "GetServerDir", "", "d:\\files"},
        {"POST", "GetDelim", "{}", "\\"},
        {"POST", "DownloadFileText", R"({"apath":"d:\\files\\notes.txt"})", "hello\nworld"},
        {"POST", "ToURL", R"({"apath":"d:\\files\\icons\\set\\a.svg"})", "/files/icons/set/a.svg"},
        {"POST", "ToPath", R"({"aURL":"/files/icons/a.svg"})", "d:\\files\\icons\\a.svg"},
        {"POST", "GetNames",
         R"({"apath":"d:\\files\\icons","aMask":"*.svg","doDirs":false,"doFiles":true,"doRecurse":true})",
         "d:\\files\\icons\\set\\a.svg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        const auto result = call(c.method, c.operation, c.body);
        ASSERT_TRUE(result.ok()) << result.failure.message;
        ASSERT_EQ(result.response->status, 200) << result.response->body;
        // The reason phrase is checked as well as the status.
        EXPECT_EQ(result.response->reason, "OK");
        EXPECT_EQ(json::parse(result.response->body), json({{"value", c.value}}));
    }
}

TEST_F(FakeFileServiceTest, RecordCarriesTheFileTimesAndAnnotations) {
    // The path has a doubled backslash and "APP" in a different case from the "app" that was
    // written; the test expects it to find the file and keep the path as given in Parent.
    const json r = callJson("GetFile", {{"apath", "d:\\files\\\\xApps\\APP\\app.exe"}});
    EXPECT_EQ(r["$id"], 1);
    EXPECT_EQ(r["@xdata.type"], "XData.Default.kqzFile");
    EXPECT_EQ(r["fExists"], true);
    EXPECT_EQ(r["Size"], 19);
    EXPECT_EQ(r["IsDir"], false);
    EXPECT_EQ(r["fJustFN"], "app.exe");
    EXPECT_EQ(r["ext"], ".exe");
    EXPECT_EQ(r["Parent"], "d:\\files\\\\xApps\\APP");
    EXPECT_EQ(r["svWriteTime"], kq::fakes::FakeFsFolder::timeText(kWhen));
    EXPECT_EQ(r["Error"], "");
    EXPECT_TRUE(r["owner"].is_null());

    // A missing file still gets a 200 record, with fExists false and FullFN echoing the request.
    const json missing = callJson("GetFile", {{"apath", "d:\\files\\nothing.txt"}});
    EXPECT_EQ(missing["fExists"], false);
    EXPECT_EQ(missing["FullFN"], "d:\\files\\nothing.txt");
}

TEST_F(FakeFileServiceTest, ListingStartsWithItsRootRecord) {
    const json list = callJson("GetItems", {{"apath", "d:\\files\\icons"},
                                            {"amask", "*"},
                                            {"doDirs", true},
                                            {"doFiles", true},
                                            {"doRecurse", true}});
    std::vector<std::string> paths;
    for (const auto& f : list["files"]) paths.push_back(f["FullFN"]);
    EXPECT_EQ(paths, (std::vector<std::string>{"d:\\files\\icons", "d:\\files\\icons\\set",
                                               "d:\\files\\icons\\set\\a.svg",
                                               "d:\\files\\icons\\set\\b.png"}));
    // The first entry is the listed folder itself, flagged isRoot.
    EXPECT_EQ(list["files"][0]["isRoot"], true);
    EXPECT_EQ(list["files"][2]["Parent"], "d:\\files\\icons\\set");
    EXPECT_EQ(list["root"], "d:\\files\\icons");
}

TEST_F(FakeFileServiceTest, StreamsTravelRaw) {
    const auto down = call("POST", "DownloadFile", R"({"apath":"d:\\files\\xApps\\app\\app.exe"})");
    ASSERT_TRUE(down.ok());
    EXPECT_EQ(down.response->body, "MZ executable bytes");
    EXPECT_EQ(down.response->header("Content-Type"), "application/octet-stream");

    const auto up =
        call("POST", "Uploadfile", "raw \x01 bytes", "?afile=d%3A%5Cfiles%5Cup%5Cx.bin");
    ASSERT_TRUE(up.ok());
    EXPECT_EQ(json::parse(up.response->body), json({{"value", true}}));
    // The file lands under the root at up/x.bin, its parent folder created.
    EXPECT_EQ(kq::fakes::readAll(folder_ / "up/x.bin"), "raw \x01 bytes");
}

TEST_F(FakeFileServiceTest, RefusedRequestsGetTheirStatus) {
    struct Case {
        std::string name;
        std::string method;
        std::string operation;
        std::string body;
        long status;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"GET where the contract says POST", "GET", "GetPathMap", "", 405, "Method Not Allowed"},
        {"POST where it says GET", "POST", "GetServerDir", "{}", 405, "Method Not Allowed"},
        {"unknown operation", "POST", "Format", "{}", 404, "Not Found"},
        {"body not an object", "POST", "GetFile", "[1]", 400, "Bad Request"},
        {"parent segment", "POST", "DownloadFile", R"({"apath":"d:\\files\\..\\etc\\passwd"})", 400,
         "Bad Request"},
        {"drive segment", "POST", "DownloadFile", R"({"apath":"d:\\files\\c:\\x"})", 400,
         "Bad Request"},
        {"outside the root", "POST", "DownloadFile", R"({"apath":"d:\\filesx\\a"})", 400,
         "Bad Request"},
        {"missing file", "POST", "DownloadFile", R"({"apath":"d:\\files\\none"})", 404,
         "Not Found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = call(c.method, c.operation, c.body);
        ASSERT_TRUE(result.ok()) << result.failure.message;
        EXPECT_EQ(result.response->status, c.status);
        EXPECT_EQ(result.response->reason, c.reason);
        // The JSON error body is checked only for the POST cases.
        if (c.method == "POST") {
            EXPECT_TRUE(json::parse(result.response->body)["error"]["message"].is_string());
        }
    }
}

TEST_F(FakeFileServiceTest, FaultSwitchesShapeTheReply) {
    // Record-shaping faults change the record's fields but leave the status at 200.
    service_.setFault("GetFile", {.notExists = true, .recordError = "disk gone"});
    const json r = callJson("GetFile", {{"apath", "d:\\files\\notes.txt"}});
    EXPECT_EQ(r["fExists"], false);
    EXPECT_EQ(r["Error"], "disk gone");

    service_.setFault("GetPathMap", {.status = 503});
    const auto refused = call("POST", "GetPathMap");
    ASSERT_TRUE(refused.ok());
    EXPECT_EQ(refused.response->status, 503);
    EXPECT_EQ(refused.response->reason, "Service Unavailable");

    // Announces 11 bytes, sends 5 and closes, so the client reports a failure.
    service_.setFault("DownloadFile", {.cutBody = true});
    const auto cut = call("POST", "DownloadFile", R"({"apath":"d:\\files\\notes.txt"})");
    EXPECT_FALSE(cut.ok());

    // Sent as pieces of 3 and 2 bytes, a 50 ms pause, then 3 and 3; the body still arrives whole.
    service_.setFault("DownloadFile", {.paceBytes = 3, .midPause = 50ms});
    const auto paced = call("POST", "DownloadFile", R"({"apath":"d:\\files\\notes.txt"})");
    ASSERT_TRUE(paced.ok()) << paced.failure.message;
    EXPECT_EQ(paced.response->body, "hello\nworld");

    service_.clearFaults();
    EXPECT_EQ(callJson("GetFile", {{"apath", "d:\\files\\notes.txt"}})["fExists"], true);
}

// A head pause holds the body back once the head is out: the client has the status and waits.
TEST_F(FakeFileServiceTest, AHeadPauseSendsTheHeadAndHoldsTheBody) {
    // The pause is far longer than the 800 ms client timeout, so the client times out after the
    // status has arrived.
    service_.setFault("GetFile", {.headPause = 30s});
    kq::http::Request r;
    r.method = "POST";
    r.url = service_.serviceUri() + "/FS/GetFile";
    r.body = R"({"apath":"d:\\files\\notes.txt"})";
    r.timeouts.total = 800ms;
    const auto held = kq::http::execute(r);
    ASSERT_FALSE(held.ok());
    EXPECT_EQ(held.failure.kind, kq::http::TransportFailure::Kind::Timeout) << held.failure.message;
    EXPECT_EQ(held.failure.status, 200) << "the head arrived";

    service_.setFault("GetFile", {.headPause = 50ms});
    EXPECT_EQ(callJson("GetFile", {{"apath", "d:\\files\\notes.txt"}})["fExists"], true);

    // stop() cuts a pause short rather than waiting it out.
    service_.setFault("GetFile", {.headPause = 30s});
    r.timeouts.total = 60s;
    auto pending = std::async(std::launch::async, [&] { return kq::http::execute(r); });
    ASSERT_TRUE(service_.log().waitForCount(3, 5s));
    const auto started = std::chrono::steady_clock::now();
    service_.stop();
    // stop() interrupts the 30 s pause instead of waiting it out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2000ms);
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready);
}

TEST_F(FakeFileServiceTest, IconsAreServedByPlainGet) {
    kq::http::Request r;
    r.url = service_.baseUrl() + "/icons/set/a.svg";
    r.timeouts.total = 5000ms;
    auto result = kq::http::execute(r);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.response->status, 200);
    EXPECT_EQ(result.response->body, "<svg/>");

    // A ".." in the icon path must not serve notes.txt with a 200.
    r.url = service_.baseUrl() + "/icons/../notes.txt";
    result = kq::http::execute(r);
    ASSERT_TRUE(result.ok());
    EXPECT_NE(result.response->status, 200);
}

TEST_F(FakeFileServiceTest, RequestLogKeepsMethodPathAndHeaders) {
    // A second service on its own port, sharing the folder, with raw header blocks kept through a
    // tap.
    FakeFileService tapped({.root = folder_.path(), .tapHeads = true});
    ASSERT_TRUE(tapped.start());
    kq::http::Request r;
    r.method = "POST";
    r.url = tapped.serviceUri() + "/FS/GetDelim";
    // The test expects "wsg;" to arrive as a field with an empty value, which only the tapped raw
    // head keeps.
    r.headerLines = {"wsg;", "CPU: BOX"};
    r.timeouts.total = 5000ms;
    ASSERT_TRUE(kq::http::execute(r).ok());
    EXPECT_TRUE(tapped.log().waitFor("POST /api/FS/GetDelim", 2000ms));
    const auto seen = tapped.lastRequest("GetDelim");
    ASSERT_TRUE(seen.has_value());
    // An empty value and an absent field give different results: "" here, nothing for
    // Authorization below.
    EXPECT_EQ(seen->header("wsg"), std::optional<std::string>(""));
    EXPECT_EQ(seen->header("CPU"), std::optional<std::string>("BOX"));
    EXPECT_FALSE(seen->header("Authorization").has_value());
}

}  // namespace
