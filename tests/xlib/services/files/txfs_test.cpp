// The file-service client against the fake file service: connecting, server operations, the
// registry of servers, uploads and the local side.
#include "xlib/services/files/txfs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_file_service.h"
#include "fakes/temp_folder.h"
#include "platform/http/curl_suite.h"
#include "support/log_capture.h"
#include "xlib/services/files/fs_time.h"
#include "xlib/services/files/txfsinfo.h"

using namespace std::chrono_literals;
using kq::fakes::FakeFileService;
using kq::fakes::TempFolder;

namespace {

constexpr std::int64_t kServerTime = 1714558830123;  // 2024-05-01 10:20:30.123 UTC

// The server files are written and the fake started once per test. Each test then makes its own
// clients through connect.
class FileServiceClient : public CurlSuite {
protected:
    void SetUp() override {
        // The stamp lets tests check that svWriteTime carries the file's time to the millisecond.
        kq::fakes::setWriteTimeMs(server_.write("xApps/app/app.exe", "MZ new build"), kServerTime);
        server_.write("icons/set/a.svg", "<svg/>");
        server_.write("icons/set/b.svg", "<svg b/>");
        server_.write("notes.txt", "hello");
        ASSERT_TRUE(fake_.start());
    }

    // A client made as every caller makes one: empty URI, events, then the URI.
    std::unique_ptr<txFS> connect(const std::string& uri) {
        auto fs = txDataService::Create<txFS>("");
        // The unary + turns the captureless lambda into a plain function pointer. Setting
        // ServerURI to "ready" marks that onReady ran.
        fs->onReady = txNotifyEvent(
            +[](QObject* sender) { static_cast<txFS*>(sender)->ServerURI = "ready"; });
        txFS* raw = fs.get();
        // RootDir is used as a slot for the last error event, as "code text". An init with no
        // error event leaves it empty.
        fs->onerror = [raw](int code, const std::string& text, QObject*) {
            raw->RootDir = std::to_string(code) + " " + text;  // the last error event
        };
        // This 800 is replaced during SetURI: after init, timeout() equals txFS::kTimeoutMs.
        fs->setTimeout(800);
        fs->SetURI(uri);
        return fs;
    }

    TempFolder server_{"kq-txfs-server"};
    TempFolder local_{"kq-txfs-local"};
    // fake_ serves server_.path(), so server_ is declared above it.
    FakeFileService fake_{{.root = server_.path()}};
};

// A successful init sends exactly one request, GetPathMap. That sets one active root mapping
// /files to d:\files and leaves the state live.
TEST_F(FileServiceClient, InitLoadsThePathMapWithItsOwnTimeout) {
    auto fs = connect(fake_.serviceUri());
    EXPECT_TRUE(fs->Ready());
    EXPECT_EQ(fs->error(), "");
    EXPECT_EQ(fs->ServerURI, "ready");           // onReady ran
    EXPECT_EQ(fs->timeout(), txFS::kTimeoutMs);  // whatever the creator set before the URI
    EXPECT_EQ(fs->Connection()->timeout, txFS::kTimeoutMs);
    ASSERT_NE(fs->ActiveRoot(), nullptr);
    EXPECT_EQ(fs->ActiveRoot()->URL, "/files");
    EXPECT_EQ(fs->ActiveRoot()->Path, "d:\\files");
    EXPECT_EQ(fs->PathMap()->count(), 1);
    EXPECT_EQ(fs->Status()->State(), txDataState::xdsLive);
    EXPECT_EQ(fake_.log().entries(), std::vector<std::string>{"POST /api/FS/GetPathMap"});
}

// The registry is process-wide and keyed by server URI, with the scheme's case ignored. Each init
// adds a connection and an error text, empty on success. AddClientInfo appends a label to
// Services.
TEST_F(FileServiceClient, TheRegistryCountsConnectionsErrorsAndLabelsPerServer) {
    // Counted from here: an earlier test's fake may have had the same port.
    txfsServerInfo& server = xfsInfo().GetServer(fake_.serviceUri());
    const int connections = server.Connections();
    const int errors = server.ErrorCount();
    const qsizetype services = server.Services().size();
    auto first = connect(fake_.serviceUri());
    first->AddClientInfo("xApp Auto Update");
    std::string upper = fake_.serviceUri();
    upper.replace(0, 4, "HTTP");
    auto second = connect(upper);
    EXPECT_EQ(server.Connections(), connections + 2);
    EXPECT_EQ(server.ErrorCount(), errors + 2);  // the empty text of each successful init
    EXPECT_EQ(server.Errors().mid(errors), QStringList({"", ""}));
    EXPECT_EQ(server.Services().mid(services), QStringList{"xApp Auto Update"});
    EXPECT_EQ(server.Server(), fake_.serviceUri());
    EXPECT_EQ(server.name(), fake_.serviceUri());
    EXPECT_EQ(server.xClass(), "txFS");
    EXPECT_EQ(server.IP(), "");
    EXPECT_EQ(&xfsInfo().GetServer(upper), &server);

    fake_.setFault("GetPathMap", {.status = 500});
    auto failing = connect(fake_.serviceUri());
    EXPECT_EQ(server.Connections(), connections + 3);
    // A failed init appends its error text, the same text the client reports.
    EXPECT_EQ(server.Errors().back().toStdString(), failing->error());
}

// error() carries the fake's fault note, while the error event gets the code and the bare status
// text. The event text "503 503:Service Unavailable" loses its first four characters to become the
// connection's Error, "503:Service Unavailable".
TEST_F(FileServiceClient, AFailedInitLeavesTheClientNotReady) {
    struct Case {
        std::string name;
        int status;
        std::string error;
        std::string errorEvent;
    };
    const std::vector<Case> cases = {
        {"refused", 503, "503:Service Unavailable (fault switch for GetPathMap)",
         "503 503:Service Unavailable"},
        {"failing", 500, "500:Internal Server Error (fault switch for GetPathMap)",
         "500 500:Internal Server Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.setFault("GetPathMap", {.status = c.status});
        auto fs = connect(fake_.serviceUri());
        EXPECT_FALSE(fs->Ready());
        EXPECT_EQ(fs->error(), c.error);
        EXPECT_EQ(fs->RootDir, c.errorEvent);
        EXPECT_EQ(fs->ServerURI, "");  // no onReady
        EXPECT_EQ(fs->Connection()->Error(), c.errorEvent.substr(4));
        EXPECT_EQ(fs->Status()->State(), txDataState::xdsError);
    }

    fake_.clearFaults();
    const int port = fake_.port();
    fake_.stop();
    // The port is closed after stop, so init fails at connect.
    auto unreachable = connect("http://127.0.0.1:" + std::to_string(port) + "/api");
    EXPECT_FALSE(unreachable->Ready());
    EXPECT_NE(unreachable->error().find("GetPathMap: connect"), std::string::npos)
        << unreachable->error();
    EXPECT_EQ(unreachable->RootDir, "");  // no reply, no error event
}

TEST_F(FileServiceClient, WithoutAnActiveRootRootedOperationsFail) {
    // With no path map announced, init succeeds but sets no active root. Every rooted operation
    // then throws or returns empty, while a full path passed unrooted still works.
    FakeFileService noMap({.root = server_.path(), .announcePathMap = false});
    ASSERT_TRUE(noMap.start());
    auto fs = connect(noMap.serviceUri());
    EXPECT_TRUE(fs->Ready());
    EXPECT_EQ(fs->ActiveRoot(), nullptr);
    EXPECT_THROW(fs->doroot("x"), std::runtime_error);
    EXPECT_THROW(fs->GetFile("notes.txt", true), std::runtime_error);
    EXPECT_THROW(fs->GetFiles(), std::runtime_error);
    EXPECT_EQ(fs->GetLocalFn("d:\\files\\notes.txt", local_.path().string()), "");
    EXPECT_EQ(fs->Download("notes.txt", true, true), nullptr);
    // Unrooted operations still work.
    ASSERT_NE(fs->GetFile("d:\\files\\notes.txt", false), nullptr);
}

// doroot joins the root and the path with one backslash, and an empty path gives the root itself.
// A leading backslash is kept, giving "\\". A root that already ends in a backslash gets no second
// one.
TEST_F(FileServiceClient, RootedPaths) {
    auto fs = connect(fake_.serviceUri());
    struct Case {
        std::string path;
        std::string rooted;
    };
    const std::vector<Case> cases = {
        {"", "d:\\files"},
        {"x\\y", "d:\\files\\x\\y"},
        {"\\xApps\\a\\a.exe", "d:\\files\\\\xApps\\a\\a.exe"},
    };
    for (const auto& c : cases) EXPECT_EQ(fs->doroot(c.path), c.rooted) << c.path;
    fs->ActiveRoot()->Path = "d:\\files\\";
    EXPECT_EQ(fs->doroot("x"), "d:\\files\\x");
}

TEST_F(FileServiceClient, RecordsAndListingsComeBackMarkedAndIndexed) {
    auto fs = connect(fake_.serviceUri());
    // The leading backslash is kept when rooting, as the request body shows with its doubled
    // separator.
    auto exe = fs->GetFile("\\xApps\\app\\app.exe", true);
    ASSERT_NE(exe, nullptr);
    EXPECT_EQ(exe->fsx, fs.get());
    EXPECT_TRUE(exe->Exists);
    EXPECT_EQ(exe->Size, 12);
    EXPECT_EQ(kq::services::toUnixMs(exe->svWriteTime), kServerTime);
    EXPECT_EQ(fake_.lastRequest("GetFile")->body,
              R"({"apath":"d:\\files\\\\xApps\\app\\app.exe"})");

    // A missing file still comes back as a record, with Exists false rather than null.
    auto missing = fs->GetFile("nothing.txt", true);
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->Exists);

    auto icons = fs->GetItems("icons", "*.svg", true, true, true, true);
    ASSERT_NE(icons, nullptr);
    // Four entries: the root icons, the folder set, a.svg and b.svg. Each is tied to this client.
    ASSERT_EQ(icons->files()->count(), 4);
    for (kqzFile* f : *icons->files()) EXPECT_EQ(f->fsx, fs.get());
    ASSERT_NE(icons->RootItem, nullptr);
    EXPECT_EQ(icons->RootItem->FullFN, "d:\\files\\icons");
    // The lookup index ignores case and links each entry to its parent folder, which lists both
    // SVG files as children.
    kqzFile* a = icons->lookup("D:\\FILES\\ICONS\\SET\\A.SVG");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->parentItem()->FullFN, "d:\\files\\icons\\set");
    EXPECT_EQ(a->parentItem()->ChildItems.size(), 2u);

    fs->Options()->AutoCreateLookup = false;
    auto unindexed = fs->GetFolders("icons", true, true);
    EXPECT_EQ(unindexed->lookup("d:\\files\\icons\\set"), nullptr);
    EXPECT_EQ(unindexed->files()->count(), 2);  // the root and one folder

    EXPECT_EQ(fs->GetFiles()->files()->count(), 5);  // the root and four files
    // Only the root comes back: icons itself holds no file, only the folder set.
    EXPECT_EQ(fs->GetFiles("icons", false, true)->files()->count(), 1);
    EXPECT_EQ(fs->getall("icons", true, true)->files()->count(), 4);
    // Names are joined with CRLF, with none after the last.
    EXPECT_EQ(fs->GetNames("icons", "*.svg", false, true, true, true),
              "d:\\files\\icons\\set\\a.svg\r\nd:\\files\\icons\\set\\b.svg");
    EXPECT_EQ(
        fs->GetAllNames("icons", true),
        "d:\\files\\icons\\set\r\nd:\\files\\icons\\set\\a.svg\r\nd:\\files\\icons\\set\\b.svg");
    EXPECT_EQ(fs->GetServerDir(), "d:\\files");
    EXPECT_EQ(fs->GetDelim(), "\\");
    EXPECT_EQ(fs->GetIP(), "");
}

// A failed call throws RestError, raises the error event and sets the state to error. The next
// successful call sets it back to live.
TEST_F(FileServiceClient, FailedOperationsThrowAndRaiseTheErrorEvent) {
    auto fs = connect(fake_.serviceUri());
    fake_.setFault("GetItems", {.status = 500});
    EXPECT_THROW(fs->GetItems("icons", "*", true, true, false, true), kq::rest::RestError);
    EXPECT_EQ(fs->RootDir, "500 500:Internal Server Error");
    EXPECT_EQ(fs->Status()->State(), txDataState::xdsError);
    EXPECT_NE(fs->GetFile("notes.txt", true), nullptr);
    EXPECT_EQ(fs->Status()->State(), txDataState::xdsLive);
}

TEST_F(FileServiceClient, UploadsRenamesAndTexts) {
    LogCapture log;
    auto fs = connect(fake_.serviceUri());
    const auto file = local_.write("report.txt", "twelve bytes");
    EXPECT_TRUE(fs->Upload(file.string(), "up\\report.txt", true));
    EXPECT_EQ(kq::fakes::readAll(server_ / "up/report.txt"), "twelve bytes");
    // The log line gives the rooted server path and the byte count: "twelve bytes" is 12
    // characters.
    EXPECT_TRUE(log.has("txFS", "Upload d:\\files\\up\\report.txt = 12",
                        static_cast<int>(TxLogLevel::FYI)));

    EXPECT_FALSE(fs->Upload((local_ / "missing.txt").string(), "up\\missing.txt", true));
    bool logged = false;
    for (const kq::log::LogRecord& r : log.records()) {
        logged |= r.text.rfind("txdfiles.Upload up\\missing.txt = ", 0) == 0 &&
                  r.level == static_cast<int>(TxLogLevel::Error);
    }
    EXPECT_TRUE(logged);
    fake_.setFault("Uploadfile", {.status = 500});
    // Upload reports a failing service by returning false, while UploadStream under the same fault
    // throws.
    EXPECT_FALSE(fs->Upload(file.string(), "up\\again.txt", true));
    EXPECT_THROW(fs->UploadStream("bytes", "up\\s.bin", true), kq::rest::RestError);
    fake_.clearFaults();

    // The bytes arrive unchanged, the control byte \x01 included.
    EXPECT_TRUE(fs->UploadStream("raw\x01", "up\\s.bin", true));
    EXPECT_EQ(kq::fakes::readAll(server_ / "up/s.bin"), "raw\x01");
    auto named = fs->UploadfileAUtoName("auto", ".txt");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->FullFN, "d:\\files\\uploads\\upload-1.txt");
    EXPECT_EQ(named->URL, "/files/uploads/upload-1.txt");
    EXPECT_TRUE(fs->UploadText("up\\t.txt", "text one", true));
    EXPECT_TRUE(fs->NewFile("d:\\files\\up\\n.txt", "text two"));
    EXPECT_EQ(fs->DownloadText("up\\t.txt", true), "text one");
    auto renamed = fs->RenameFile("d:\\files\\up\\n.txt", "d:\\files\\up\\m.txt");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->FullFN, "d:\\files\\up\\m.txt");
    EXPECT_EQ(renamed->fsx, fs.get());
    EXPECT_EQ(fs->DownloadText(*renamed), "text two");
    // Downloading a record's text marks it downloaded.
    EXPECT_TRUE(renamed->downloaded);
    EXPECT_EQ(fs->DownloadStream(*renamed), "text two");
    EXPECT_TRUE(fs->DeleteFile("d:\\files\\up\\m.txt"));
    // A second delete of the same file returns false.
    EXPECT_FALSE(fs->DeleteFile("d:\\files\\up\\m.txt"));
}

// GetLocal builds a record from the local disk with the file's size and its time to the
// millisecond. A folder has Size 0. A missing path gives Exists false and an empty FullFN, yet
// CheckTimeS is always filled.
TEST_F(FileServiceClient, LocalRecords) {
    auto fs = connect(fake_.serviceUri());
    const auto file = local_.write("a/app.exe", "1234567");
    kq::fakes::setWriteTimeMs(file, kServerTime - 5);
    auto record = fs->GetLocal(file.string());
    EXPECT_TRUE(record->Exists);
    EXPECT_FALSE(record->IsDir);
    EXPECT_EQ(record->Size, 7);
    EXPECT_EQ(record->FullFN, file.string());
    EXPECT_EQ(record->fsx, fs.get());
    EXPECT_EQ(kq::services::toUnixMs(record->WriteTime()), kServerTime - 5);
    EXPECT_FALSE(record->CheckTimeS.empty());

    auto folder = fs->GetLocal((local_ / "a").string());
    EXPECT_TRUE(folder->Exists);
    EXPECT_TRUE(folder->IsDir);
    EXPECT_EQ(folder->Size, 0);

    auto none = fs->GetLocal((local_ / "none").string());
    EXPECT_FALSE(none->Exists);
    EXPECT_EQ(none->FullFN, "");
    EXPECT_FALSE(none->CheckTimeS.empty());
    EXPECT_EQ(none->WriteTimeS, "");

    kqzFile remote;
    // remote holds only WriteTimeS, 5 ms later than the local file, so IsNewer works from that
    // text.
    remote.WriteTimeS = kq::services::regionalText(kq::services::fromUnixMs(kServerTime));
    EXPECT_TRUE(fs->IsNewer(remote, *record));
    EXPECT_FALSE(fs->IsNewer(*record, remote));
    EXPECT_FALSE(fs->IsNewer(remote, *none));  // an empty time text cannot be read
}

}  // namespace
