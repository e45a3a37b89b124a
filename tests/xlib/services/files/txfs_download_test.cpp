// Downloads through the file-service client from the fake file service: when a download is
// skipped, what a failure leaves behind, file times, local names, per-phase time-outs and TLS.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_file_service.h"
#include "fakes/self_signed_certificate.h"
#include "fakes/temp_folder.h"
#include "platform/http/curl_suite.h"
#include "xlib/services/files/fs_time.h"
#include "xlib/services/files/txfs.h"

using namespace std::chrono_literals;
using kq::fakes::countFiles;
using kq::fakes::FakeFileService;
using kq::fakes::FileServiceFault;
using kq::fakes::readAll;
using kq::fakes::setWriteTimeMs;
using kq::fakes::TempFolder;
using kq::fakes::writeTimeMs;

namespace {

constexpr std::int64_t kServerTime = 1714558830123;  // 2024-05-01 10:20:30.123 UTC
// The two builds differ in content, so a check shows whether the target holds the served file or
// the old local copy. kBuild is 16 bytes long.
const std::string kBuild = "MZ the new build";
const std::string kOldBuild = "MZ the build running now";

// Each test starts with app.exe on the server, stamped at kServerTime, and a client already
// connected to the fake that serves it.
class Downloads : public CurlSuite {
protected:
    void SetUp() override {
        // write returns the file's path. Stamping it makes the record's svWriteTime equal
        // kServerTime.
        setWriteTimeMs(server_.write("xApps/app/app.exe", kBuild), kServerTime);
        ASSERT_TRUE(fake_.start());
        fs_ = txDataService::Create<txFS>("");
        fs_->SetURI(fake_.serviceUri());
        ASSERT_TRUE(fs_->Ready()) << fs_->error();
    }

    std::size_t downloadRequests() const {
        std::size_t n = 0;
        // Adding a bool counts each logged DownloadFile request once. Tests compare the count
        // before and after a call.
        for (const auto& r : fake_.requests()) n += r.operation == "DownloadFile";
        return n;
    }

    TempFolder server_{"kq-dl-server"};
    TempFolder local_{"kq-dl-local"};
    // fake_ uses server_.path(), so server_ must be declared above it: members are built in
    // declaration order.
    FakeFileService fake_{{.root = server_.path()}};
    std::unique_ptr<txFS> fs_;
};

// Each case sets a local copy and its time (or none), ifNewer, faults on GetFile and DownloadFile,
// and a change to the record. It then checks the number of DownloadFile requests made, the start
// of Error, the target's bytes and time, the record's flags, and any leftover files.
TEST_F(Downloads, WhatADownloadDoesAndLeaves) {
    enum class Outcome { Downloaded, Skipped, Failed };
    struct Case {
        std::string name;
        std::optional<std::int64_t> localTime;  // a local copy with this time, or none
        bool ifNewer;
        FileServiceFault recordFault;         // on GetFile
        FileServiceFault streamFault;         // on DownloadFile
        std::function<void(kqzFile&)> tweak;  // on the record before the download
        Outcome outcome;
        std::size_t requests;  // DownloadFile requests made
        std::string error;     // the start of the record's Error
    };
    // Times compare to the millisecond: kServerTime is skipped, but kServerTime - 1 downloads. The
    // "does not exist" and "negative size" cases fail before any request is made. In "size
    // differs", the 16-byte body meets a Size changed from 16 to 17. In "over an old copy",
    // paceBytes 2 sends the body in pieces while the old file must survive.
    const std::vector<Case> cases = {
        {"local copy at the same millisecond",
         kServerTime,
         true,
         {},
         {},
         {},
         Outcome::Skipped,
         0,
         ""},
        {"local copy newer", kServerTime + 60'000, true, {}, {}, {}, Outcome::Skipped, 0, ""},
        {"local copy one ms older", kServerTime - 1, true, {}, {}, {}, Outcome::Downloaded, 1, ""},
        {"no local copy", std::nullopt, true, {}, {}, {}, Outcome::Downloaded, 1, ""},
        {"same time but not ifNewer", kServerTime, false, {}, {}, {}, Outcome::Downloaded, 1, ""},
        {"record says it does not exist",
         kServerTime - 1,
         true,
         {.notExists = true},
         {},
         {},
         Outcome::Failed,
         0,
         "ServerFile is marked as does not exist"},
        {"status 500",
         kServerTime - 1,
         true,
         {},
         {.status = 500},
         {},
         Outcome::Failed,
         1,
         "xfs.download <local> 500:Internal Server Error"},
        {"status 404, no local copy",
         std::nullopt,
         true,
         {},
         {.status = 404},
         {},
         Outcome::Failed,
         1,
         "xfs.download <local> 404:Not Found"},
        {"body cut short",
         kServerTime - 1,
         true,
         {},
         {.cutBody = true},
         {},
         Outcome::Failed,
         1,
         "xfs.download <local> DownloadFile: other"},
        {"size differs from the record",
         std::nullopt,
         true,
         {},
         {},
         [](kqzFile& f) { f.Size += 1; },
         Outcome::Failed,
         1,
         "xfs.download <local> received 16 bytes where the record says 17"},
        // The record says how much may come: not a byte more is written, whatever the body.
        {"more than the record's size",
         std::nullopt,
         true,
         {},
         {},
         [](kqzFile& f) { f.Size = 5; },
         Outcome::Failed,
         1,
         "xfs.download <local> the server sent more than the record's 5 bytes"},
        {"more than the record's size, over an old copy",
         kServerTime - 1,
         true,
         {},
         {.paceBytes = 2},
         [](kqzFile& f) { f.Size = 5; },
         Outcome::Failed,
         1,
         "xfs.download <local> the server sent more than the record's 5 bytes"},
        {"a negative size",
         std::nullopt,
         true,
         {},
         {},
         [](kqzFile& f) { f.Size = -1; },
         Outcome::Failed,
         0,
         "xfs.download <local> the record's size -1 is not a file's"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, so leftover files are counted per case.
        TempFolder folder("kq-dl-case");
        // The target sits in a subfolder "bin", which exists beforehand only when a local copy is
        // written. A download with no local copy still lands there.
        const auto target = folder / "bin/app.temp.dl";
        if (c.localTime) {
            folder.write("bin/app.temp.dl", kOldBuild);
            setWriteTimeMs(target, *c.localTime);
        }
        // Faults are cleared first so that a case setting none does not inherit the previous
        // case's.
        fake_.clearFaults();
        fake_.setFault("GetFile", c.recordFault);
        fake_.setFault("DownloadFile", c.streamFault);
        auto record = fs_->GetFile("xApps\\app\\app.exe", true);
        ASSERT_NE(record, nullptr);
        // The change is made after GetFile, so it alters only the client's record, not the served
        // file.
        if (c.tweak) c.tweak(*record);
        const std::size_t before = downloadRequests();

        // Download hands back the record it was given whatever the outcome. A failure is reported
        // in record->Error, not by a throw.
        EXPECT_EQ(fs_->Download(record.get(), target.string(), c.ifNewer), record.get());

        EXPECT_EQ(downloadRequests() - before, c.requests);
        std::string expectedError = c.error;
        // The 7 is the length of "<local>", which is swapped for the case's target path.
        if (const auto at = expectedError.find("<local>"); at != std::string::npos) {
            expectedError.replace(at, 7, target.string());
        }
        // Only the expected start is compared; details after it may vary.
        EXPECT_EQ(record->Error.substr(0, expectedError.size()), expectedError) << record->Error;
        switch (c.outcome) {
            case Outcome::Downloaded:
                EXPECT_EQ(readAll(target), kBuild);
                EXPECT_EQ(writeTimeMs(target), kServerTime);  // to the millisecond
                EXPECT_TRUE(record->downloaded);
                EXPECT_FALSE(record->dlskipped);
                EXPECT_FALSE(record->local().Skipped);
                EXPECT_NE(record->local().Downloaded, TDateTime{});
                EXPECT_TRUE(record->local().isSame());
                EXPECT_EQ(record->Error, "");
                break;
            case Outcome::Skipped:
                EXPECT_EQ(readAll(target), kOldBuild);
                EXPECT_EQ(writeTimeMs(target), *c.localTime);
                // A skipped download still sets downloaded, with dlskipped telling the two
                // outcomes apart.
                EXPECT_TRUE(record->downloaded);
                EXPECT_TRUE(record->dlskipped);
                EXPECT_TRUE(record->local().Skipped);
                EXPECT_EQ(record->local().error, "");
                break;
            case Outcome::Failed:
                EXPECT_FALSE(record->downloaded);
                // A failure leaves an old copy byte for byte and time for time, and leaves no file
                // where there was none.
                if (c.localTime) {
                    EXPECT_EQ(readAll(target), kOldBuild);  // the old copy untouched
                    EXPECT_EQ(writeTimeMs(target), *c.localTime);
                } else {
                    EXPECT_FALSE(std::filesystem::exists(target));
                }
                // local().error copies Error only when a request was made. Failures found before
                // any request are not mirrored.
                if (c.requests > 0) {
                    EXPECT_EQ(record->local().error, record->Error);
                }
                break;
        }
        // local().FullFN names the target only after a download or skip. The file count covers
        // both outcomes: 1 when a copy existed or was downloaded, 0 after a failure without a
        // copy.
        EXPECT_EQ(record->local().FullFN, c.outcome == Outcome::Failed ? "" : target.string());
        // No temporary file is left beside the target, whatever happened.
        EXPECT_EQ(countFiles(folder.path()),
                  c.localTime ? 1u : (c.outcome == Outcome::Downloaded ? 1u : 0u));
    }
}

// The first download stamps the target with kServerTime. The second, with ifNewer, finds the same
// millisecond and skips, so only one request is logged.
TEST_F(Downloads, ASecondDownloadRightAfterTheFirstIsSkipped) {
    auto record = fs_->GetFile("xApps\\app\\app.exe", true);
    const auto target = local_ / "app.exe";
    // download(true) takes its target from local().FullFN, so that is set first.
    record->local().FullFN = target.string();
    ASSERT_EQ(record->download(true), record.get());  // through the client that delivered it
    EXPECT_FALSE(record->dlskipped);
    record->download(true);
    EXPECT_TRUE(record->dlskipped);
    EXPECT_EQ(downloadRequests(), 1u);

    kqzFile loose;
    // A record built by hand has no client, so both overloads return nullptr.
    EXPECT_EQ(loose.download(true), nullptr);
    EXPECT_EQ(loose.download(target.string(), true), nullptr);
}

TEST_F(Downloads, MappedLocalNamesStayUnderTheLocalRoot) {
    auto record = fs_->GetFile("xApps\\app\\app.exe", true);
    // Without an explicit name and without LocalPath on the active root, no local name can be
    // mapped: Error says so and no request is made.
    fs_->Download(record.get(), true);
    EXPECT_EQ(record->Error, "No filename specified and no local folder for pathmap");
    EXPECT_EQ(downloadRequests(), 0u);

    fs_->ActiveRoot()->LocalPath = local_.path().string();
    // The match against the root d:\files ignores case, and the rest is lowercased and turned into
    // a relative path: "D:\Files\xApps\App\App.EXE" becomes <local root>/xapps/app/app.exe.
    EXPECT_EQ(fs_->GetLocalFn("D:\\Files\\xApps\\App\\App.EXE", ""),
              (local_ / "xapps/app/app.exe").string());
    // A non-empty second argument replaces the local root as the base.
    EXPECT_EQ(fs_->GetLocalFn("d:\\files\\icons\\a.svg", "/tmp/cache"), "/tmp/cache/icons/a.svg");
    fs_->Download(record.get(), true);
    EXPECT_EQ(record->Error, "");
    EXPECT_EQ(readAll(local_ / "xapps/app/app.exe"), kBuild);

    // A path the server gives cannot lead out of the local root.
    for (const std::string evil : {"d:\\files\\..\\..\\evil.exe", "d:\\files\\x\\..\\..\\evil",
                                   "d:\\files\\c:\\evil.exe", "e:\\elsewhere\\evil.exe"}) {
        SCOPED_TRACE(evil);
        // Each of these maps to "": ".." climbing past the root, a drive inside the path, or a
        // path outside d:\files. Download then fails with the same message as when no local folder
        // is set, and sends no request.
        EXPECT_EQ(fs_->GetLocalFn(evil, ""), "");
        kqzFile crafted;
        crafted.FullFN = evil;
        crafted.Exists = true;
        fs_->Download(&crafted, false);
        EXPECT_EQ(crafted.Error, "No filename specified and no local folder for pathmap");
    }
    EXPECT_EQ(downloadRequests(), 1u);
    EXPECT_EQ(countFiles(local_.path().parent_path() / "evil.exe"), 0u);

    // By path: the record is fetched first, then saved under its mapped name.
    std::filesystem::remove(local_ / "xapps/app/app.exe");
    // By path, the record is fetched first and tied to this client through fsx, then saved under
    // its mapped name.
    auto fetched = fs_->Download("xApps\\app\\app.exe", true, true);
    ASSERT_NE(fetched, nullptr);
    EXPECT_EQ(fetched->fsx, fs_.get());
    EXPECT_EQ(readAll(local_ / "xapps/app/app.exe"), kBuild);
    auto explicitName =
        fs_->Download("xApps\\app\\app.exe", (local_ / "x.bin").string(), true, true);
    ASSERT_NE(explicitName, nullptr);
    EXPECT_EQ(readAll(local_ / "x.bin"), kBuild);
}

// The client's time-out applies to each phase: a download that keeps moving is never cut, one
// that stops is, and either way a failure leaves nothing. Here it is 250 ms, so the test is short;
// that is fifty times the steady reply's pace, so a busy machine's delay is not a stall.
TEST_F(Downloads, TimeOutsArePerPhase) {
    // 250 ms applies to each phase, not to the whole download.
    constexpr int kLimitMs = 250;
    fs_->setTimeout(kLimitMs);
    const std::string big(5u * 1024u * 1024u, 'b');
    server_.write("big.bin", big);
    struct Case {
        std::string name;
        FileServiceFault fault;
        bool ok;
    };
    const std::vector<Case> cases = {
        // 160 pieces 5 ms apart: over three times the limit in all, never near it without a byte.
        {"slow but steady", {.paceBytes = 32u * 1024u, .pacePause = 5ms}, true},
        {"stalls halfway", {.midPause = 3000ms}, false},
        {"late reply", {.delay = 3000ms}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder("kq-dl-phase");
        // The record is fetched before the fault is set, so only DownloadFile is slowed.
        auto record = fs_->GetFile("big.bin", true);
        ASSERT_NE(record, nullptr);
        fake_.setFault("DownloadFile", c.fault);
        const auto target = folder / "big.bin";
        const auto started = std::chrono::steady_clock::now();
        fs_->Download(record.get(), target.string(), false);
        const auto took = std::chrono::steady_clock::now() - started;
        if (c.ok) {
            EXPECT_EQ(record->Error, "");
            const std::string got = readAll(target);
            EXPECT_EQ(got.size(), big.size());
            // EXPECT_TRUE on == prints only the message on a mismatch, not two 5 MiB strings.
            EXPECT_TRUE(got == big) << "the downloaded bytes differ from the served ones";
            EXPECT_GT(took, 3 * std::chrono::milliseconds(kLimitMs));  // several limits in all
        } else {
            EXPECT_NE(record->Error.find("timeout"), std::string::npos) << record->Error;
            // Ending under 2500 ms, below the fault's 3000 ms pause, shows that the phase limit
            // cut the call.
            EXPECT_LT(took, 2500ms);
            EXPECT_EQ(countFiles(folder.path()), 0u);
        }
    }
}

// A record of 5 bytes whose body is 32 MiB: the download stops at the record's size, long before
// the reply cap, and leaves nothing.
TEST_F(Downloads, ABigBodyStopsAtTheRecordsSize) {
    server_.write("xApps/app/big.bin", std::string(32u * 1024u * 1024u, 'b'));
    auto record = fs_->GetFile("xApps\\app\\big.bin", true);
    ASSERT_NE(record, nullptr);
    // Size 5 against a 32 MiB body: the size rule ends the download, not the client's reply cap.
    record->Size = 5;
    TempFolder folder("kq-dl-big");
    const auto target = folder / "big.bin";
    fs_->Download(record.get(), target.string(), false);
    EXPECT_EQ(record->Error, "xfs.download " + target.string() +
                                 " the server sent more than the record's 5 bytes");
    EXPECT_FALSE(record->downloaded);
    EXPECT_EQ(countFiles(folder.path()), 0u);
}

TEST_F(Downloads, RepliesOverTheCapFail) {
    // A cap of 10 bytes is below the 16-byte file, while the record's Size of 16 still matches the
    // body, so the cap is what trips.
    fs_->Connection()->xdclient().settings().maxStreamBytes = 10;
    auto record = fs_->GetFile("xApps\\app\\app.exe", true);
    const auto target = local_ / "app.exe";
    fs_->Download(record.get(), target.string(), false);
    EXPECT_NE(record->Error.find("too large"), std::string::npos) << record->Error;
    EXPECT_FALSE(std::filesystem::exists(target));
}

// No SetUp here: each test starts its own TLS fake.
class TlsDownloads : public CurlSuite {};

TEST_F(TlsDownloads, OnlyTheTrustedCaIsAccepted) {
    TempFolder server("kq-dl-tls");
    server.write("a.txt", "secret");
    FakeFileService fake({.root = server.path(), .tls = true});
    ASSERT_TRUE(fake.start());
    kq::fakes::SelfSignedCertificate other;
    TempFolder bundles("kq-dl-bundle");
    // The bundle puts the other CA first, so acceptance shows that every certificate in the file
    // is tried, not just the first.
    const auto bundle = bundles.write(
        "bundle.pem", kq::fakes::readAll(other.certFile()) + kq::fakes::readAll(fake.certFile()));
    struct Case {
        std::string name;
        std::string caFile;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"system store", "", false},
        {"another CA", other.certFile(), false},
        {"the test CA", fake.certFile(), true},
        {"a bundle holding the test CA", bundle.string(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client per case sets caFile before SetURI connects. An empty caFile means the
        // system store, which does not know the test CA.
        auto fs = txDataService::Create<txFS>("");
        fs->Connection()->xdclient().settings().tls.caFile = c.caFile;
        fs->SetURI(fake.serviceUri());
        // A rejected certificate shows at init: the client is not ready and its error mentions
        // tls.
        EXPECT_EQ(fs->Ready(), c.accepted) << fs->error();
        if (!c.accepted) {
            EXPECT_NE(fs->error().find("tls"), std::string::npos) << fs->error();
            continue;
        }
        EXPECT_EQ(fs->DownloadText("a.txt", true), "secret");
    }
}

}  // namespace
