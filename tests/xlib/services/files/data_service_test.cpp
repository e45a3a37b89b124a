// The data-service connection against the fake file service: the header fields of every
// request, the state and error text after every response, and when init and the events run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_file_service.h"
#include "fakes/temp_folder.h"
#include "platform/http/curl_suite.h"
#include "platform/rest/file_service.h"
#include "support/log_capture.h"
#include "xlib/services/files/txdataservice.h"
#include "zorv/client/log_environment.h"
#include "zorv/client/tlogtest.h"

using namespace std::chrono_literals;
using kq::fakes::FakeFileService;
using kq::fakes::TempFolder;

namespace {

// A service whose init makes one call (GetDelim), as a real client's init does, and records
// what happened around it.
class ProbeService : public txDataService {
public:
    // Exceptions from the call are handed to SetError rather than escaping. As a result SetURI
    // returns normally even when init fails, and the "init fails" case records no ready event.
    void init() override {
        events.push_back("init");
        try {
            kq::rest::FileService fs(Connection()->xdclient());
            fs.GetDelim();
        } catch (const std::exception& e) {
            SetError(e.what());
        }
    }
    // Records "init", "ready" and "error …" in the order they happen, so a test can compare the
    // whole sequence.
    std::vector<std::string> events;
};

class DataService : public CurlSuite {
protected:
    // The token and guid are set through free functions, not on a service. They outlive each
    // service and are cleared so no header carries over from an earlier test.
    void SetUp() override {
        ASSERT_TRUE(fake_.start());
        setJWTtoken("");
        setWsCurGuid("");
    }
    void TearDown() override {
        // Restores the default log environment so the device name installed by one test does not
        // reach later tests.
        kq::log::installLogEnvironment({});
        setJWTtoken("");
        setWsCurGuid("");
    }

    std::unique_ptr<ProbeService> probe() {
        auto service = txDataService::Create<ProbeService>("");
        // The ready handler is a plain function pointer that cannot capture anything, so it
        // reaches the service through sender. The error handler captures the raw pointer instead,
        // which stays valid while the returned unique_ptr lives.
        service->onReady = txNotifyEvent(+[](QObject* sender) {
            static_cast<ProbeService*>(sender)->events.push_back("ready");
        });
        ProbeService* raw = service.get();
        service->onerror = [raw](int code, const std::string& text, QObject*) {
            raw->events.push_back("error " + std::to_string(code) + " " + text);
        };
        return service;
    }

    TempFolder folder_{"kq-dataservice"};
    // folder_ is declared before fake_, so the folder exists when fake_ is built from its path.
    FakeFileService fake_{{.root = folder_.path(), .tapHeads = true}};
};

TEST_F(DataService, EveryRequestCarriesItsHeaderFields) {
    kq::log::LogEnvironment environment;
    // Only deviceName is set. The CPU header the cases expect, "KQ-BOX", is that name in upper
    // case.
    environment.facts = [](bool) {
        kq::log::LogFacts facts;
        facts.deviceName = "kq-Box";
        return facts;
    };
    kq::log::installLogEnvironment(std::move(environment));
    const std::string cpu = "KQ-BOX";
    struct Case {
        std::string name;
        std::string token;
        std::string guid;
        bool useWS;
        std::optional<std::string> wsg;
        std::optional<std::string> authorization;
    };
    // While UseWS is on, the wsg header is sent with the guid even when the guid is empty;
    // switching UseWS off removes the header. Authorization appears only for a non-empty token, as
    // "Bearer " followed by the token.
    const std::vector<Case> cases = {
        {"nothing set", "", "", true, "", std::nullopt},
        {"a token", "t0k3n", "", true, "", "Bearer t0k3n"},
        {"a guid", "", "g-1", true, "g-1", std::nullopt},
        {"wsg switched off", "", "g-1", false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setJWTtoken(c.token);
        setWsCurGuid(c.guid);
        auto service = probe();
        service->Connection()->UseWS = c.useWS;
        service->noAutoInit = true;  // the call below is the only one
        service->SetURI(fake_.serviceUri());
        kq::rest::FileService fs(service->Connection()->xdclient());
        fs.GetDelim();
        // Returns the headers of the latest GetDelim the fake received, which is this loop
        // iteration's call.
        const auto seen = fake_.lastRequest("GetDelim");
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->header("wsg"), c.wsg);
        EXPECT_EQ(seen->header("CPU"), std::optional<std::string>(cpu));
        EXPECT_EQ(seen->header("Authorization"), c.authorization);
    }
}

TEST_F(DataService, EveryResponseSetsTheStateAndTheErrorText) {
    struct Case {
        int fault;  // 0: none
        txDataState state;
        std::string error;
    };
    // Each row sets a fault before the call, and 0 lets the call succeed. The fourth row shows
    // that a success after a failure puts the state back to Live and empties the error text.
    const std::vector<Case> cases = {
        {0, txDataState::xdsLive, ""},
        {500, txDataState::xdsError, "500:Internal Server Error"},
        {404, txDataState::xdsError, "404:Not Found"},
        {0, txDataState::xdsLive, ""},  // the last response counts
        {503, txDataState::xdsError, "503:Service Unavailable"},
    };
    auto service = probe();
    std::vector<std::string> connectionErrors;
    // The connection's own handler fires with a null object alongside the service's onerror from
    // probe. Both must fire exactly once per failure.
    service->Connection()->onError = [&](int code, const std::string& text, QObject* object) {
        EXPECT_EQ(object, nullptr);
        connectionErrors.push_back(std::to_string(code) + " " + text);
    };
    service->noAutoInit = true;
    service->SetURI(fake_.serviceUri());
    // With noAutoInit set, SetURI makes no call, and the state stays Connecting until the first
    // response.
    EXPECT_EQ(service->Status()->State(), txDataState::xdsConnecting);
    kq::rest::FileService fs(service->Connection()->xdclient());
    std::size_t failures = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        fake_.setFault("GetDelim", {.status = c.fault});
        try {
            fs.GetDelim();
            EXPECT_EQ(c.fault, 0);
        } catch (const kq::rest::RestError& e) {
            EXPECT_EQ(e.status(), c.fault);
            ++failures;
        }
        EXPECT_EQ(service->Status()->State(), c.state);
        EXPECT_EQ(service->Connection()->Error(), c.error);
        if (!c.error.empty()) {
            EXPECT_EQ(service->events.back(), "error " + std::to_string(c.fault) + " " + c.error);
            EXPECT_EQ(connectionErrors.back(), std::to_string(c.fault) + " " + c.error);
        }
    }
    // init never ran and no ready fired, so the only events are one error per failed call.
    EXPECT_EQ(service->events.size(), failures);
    EXPECT_EQ(connectionErrors.size(), failures);
}

TEST_F(DataService, AReasonOnTwoLinesBecomesOneLine) {
    txDataConnection connection;
    kq::http::Response response;
    response.status = 502;
    // The CR LF pair becomes a single comma, which keeps the error text on one line:
    // "502:Upstream,unreachable".
    response.reason = "Upstream\r\nunreachable";
    // XDResponse is called directly with an empty call, so the status handling is tested without
    // any server.
    connection.XDResponse(kq::rest::OutgoingCall{}, response);
    EXPECT_EQ(connection.Error(), "502:Upstream,unreachable");
    EXPECT_EQ(connection.Status()->State(), txDataState::xdsError);
    EXPECT_EQ(connection.Status()->StateString(), "Error");
}

TEST_F(DataService, TimeOutSetsEachPhaseAndZeroLeavesTheCallsOwn) {
    // A nonzero timeout overwrites both the connect and stall phases with the same value. With 0,
    // the call keeps its own 7000 and 9000 ms.
    for (int timeout : {0, 100}) {
        SCOPED_TRACE(timeout);
        txDataConnection connection;
        connection.timeout = timeout;
        kq::rest::OutgoingCall call;
        call.timeouts.connect = 7000ms;
        call.timeouts.stall = 9000ms;
        connection.XDRequest(call);
        EXPECT_EQ(call.timeouts.connect, timeout ? 100ms : 7000ms);
        EXPECT_EQ(call.timeouts.stall, timeout ? 100ms : 9000ms);
    }
}

TEST_F(DataService, SettingTheUriRunsInitThenReadyOnlyWithoutError) {
    struct Case {
        std::string name;
        std::string uri;
        bool noAutoInit;
        int fault;
        txDataState state;
        std::vector<std::string> events;
    };
    // An empty URI leaves the service Idle and runs nothing. A URI with auto init runs init, which
    // makes one call, and ready follows only if that call succeeds. With noAutoInit the service
    // stays Connecting and makes no call.
    const std::vector<Case> cases = {
        {"no URI", "", false, 0, txDataState::xdsIdle, {}},
        {"init succeeds", "fake", false, 0, txDataState::xdsLive, {"init", "ready"}},
        {"init fails",
         "fake",
         false,
         500,
         txDataState::xdsError,
         {"init", "error 500 500:Internal Server Error"}},
        {"no auto init", "fake", true, 0, txDataState::xdsConnecting, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.setFault("GetDelim", {.status = c.fault});
        fake_.log().clear();
        auto service = probe();
        service->noAutoInit = c.noAutoInit;
        service->SetURI(c.uri == "fake" ? fake_.serviceUri() : c.uri);
        // Everything has happened by the time the setter returns.
        EXPECT_EQ(service->events, c.events);
        EXPECT_EQ(service->Status()->State(), c.state);
        // The fake's request log holds the one call from init in the Live and Error cases and
        // nothing otherwise.
        EXPECT_EQ(fake_.log().size(),
                  c.state == txDataState::xdsLive || c.state == txDataState::xdsError ? 1u : 0u);
    }
}

TEST_F(DataService, StatusChangesReachTheOwnerFirstThenTheHandler) {
    std::vector<std::string> seen;
    txDataConnection connection;
    // The internal callback runs before the public handler on every change, as the recorded order
    // shows.
    connection.SetInternalStatus(
        [&](txDataStatus* s) { seen.push_back("internal " + s->StateString()); });
    connection.setOnStatus([&](txDataStatus* s) { seen.push_back("handler " + s->StateString()); });
    connection.SetURI("");
    EXPECT_TRUE(seen.empty());  // an empty URI changes nothing
    // A non-empty URI moves the state to Connecting and notifies each callback exactly once.
    connection.SetURI("http://127.0.0.1:9/api");
    EXPECT_EQ(seen, (std::vector<std::string>{"internal Connecting", "handler Connecting"}));
    EXPECT_EQ(connection.URI(), "http://127.0.0.1:9/api");
}

TEST_F(DataService, UriIsSplitIntoItsParts) {
    struct Case {
        std::string uri;
        std::string host;
        int port;
        std::string path;
        std::string query;
        bool ssl;
    };
    // The host keeps its case and its IPv6 brackets. A missing port gives 0, and a missing path or
    // query gives an empty string. The scheme is compared without regard to case when deciding
    // ssl.
    const std::vector<Case> cases = {
        {"https://Files.Example.net:90/api?x=1", "Files.Example.net", 90, "/api", "x=1", true},
        {"http://127.0.0.1:8080/api/", "127.0.0.1", 8080, "/api/", "", false},
        {"HTTPS://h", "h", 0, "", "", true},
        {"https://[::1]:90/fs2", "[::1]", 90, "/fs2", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        // createNoInit skips init, so parsing is checked without any request.
        auto service = txDataService::createNoInit<txDataService>(c.uri);
        EXPECT_EQ(service->URIHost(), c.host);
        EXPECT_EQ(service->URIPort(), c.port);
        EXPECT_EQ(service->URIpath(), c.path);
        EXPECT_EQ(service->URIQuery(), c.query);
        EXPECT_EQ(service->uriSSL(), c.ssl);
        EXPECT_EQ(service->URI(), c.uri);
    }
}

TEST_F(DataService, AUriThatCannotBeSplitIsLoggedAndStillUsed) {
    LogCapture log;
    // Port 99999 is out of range, so splitting fails. The text is still stored on both the service
    // and the connection, and the state is still Connecting.
    auto service = txDataService::createNoInit<txDataService>("http://h:99999/api");
    EXPECT_EQ(service->URI(), "http://h:99999/api");
    EXPECT_EQ(service->Connection()->URI(), "http://h:99999/api");
    EXPECT_EQ(service->Status()->State(), txDataState::xdsConnecting);
    bool logged = false;
    for (const kq::log::LogRecord& r : log.records()) {
        // rfind with position 0 only matches at the start, so this tests for the prefix.
        logged |= r.logClass == "txDataService" && r.text.rfind("parseURI = ", 0) == 0 &&
                  r.level == static_cast<int>(TxLogLevel::Error);
    }
    EXPECT_TRUE(logged);
}

}  // namespace
