// One check of the update thread against the fake file service: every way a check can end,
// with the error text, the result text and the log lines each leaves, and what it leaves on
// the disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "update_fixture.h"
#include "xlib/services/files/fs_time.h"

namespace kq::updatetest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBefore = "left by the check before";
const std::string kRetried = "Download failed, tried again at the next check: ";

struct Row {
    std::string name;
    // The server's side.
    bool offered = true;                 // the new build is on the server
    std::int64_t serverTime = kNewTime;  // its write time there
    std::string faultOn{};               // the operation that misbehaves, if any
    fakes::FileServiceFault fault{};     // how
    bool unreachable = false;            // the service does not answer at all
    // This side.
    std::string blockedName{};    // a folder holding a file takes this name beside "app"
    bool refuse = false;          // onCanUpdate answers no
    bool readOnlyFolder = false;  // the program's folder cannot be written (not for root)
    // What the check leaves. "<dir>" stands for the program's folder.
    std::string error{};
    bool wholeError = true;                           // else `error` is how it begins
    std::string lastResult{};                         // how it begins
    std::vector<std::pair<std::string, int>> logs{};  // lines of txAppUpdate (beginnings), levels
    bool applied = false;
    bool refused = false;  // the settings remember the new build as refused
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

constexpr int kNormal = 1;
constexpr int kError = 3;

const std::vector<Row>& rows() {
    static const std::vector<Row> all = {
        {.name = "service unreachable at connect",
         .unreachable = true,
         .error = kBefore,
         .lastResult = "Could not find app on server",
         .logs = {{"AppUpdate: Could not getexe", kError}}},
        {.name = "non-200 answer at connect",
         .faultOn = "GetPathMap",
         .fault = {.status = 503},
         .error = "503:Service Unavailable",
         .wholeError = false,
         .lastResult = "Could not find app on server",
         .logs = {{"AppUpdate FS COnnection error = 503:Service Unavailable", kError},
                  {"AppUpdate: Could not getexe", kError}}},
        {.name = "non-200 answer for the record",
         .faultOn = "GetFile",
         .fault = {.status = 500},
         .error = "500:Internal Server Error",
         .wholeError = false,
         .lastResult = "Could not find app on server",
         .logs = {{"AppUpdate FS COnnection error = 500:Internal Server Error", kError},
                  {"AppUpdate error 500:Internal Server Error", kError},
                  {"AppUpdate: Could not getexe", kError}}},
        {.name = "executable not on the server",
         .offered = false,
         .error = "File not on server: \\xApps\\app\\app",
         .lastResult = "Could not find app on server",
         .logs = {{"AppUpdate error File not on server: \\xApps\\app\\app", kError},
                  {"AppUpdate: Could not getexe", kError}}},
        {.name = "server error in the record",
         .faultOn = "GetFile",
         .fault = {.recordError = "disk on fire"},
         .error = "Server Errror: disk on fire",
         .lastResult = "Could not find app on server",
         .logs = {{"AppUpdate error Server Errror: disk on fire", kError},
                  {"AppUpdate: Could not getexe", kError}}},
        {.name = "running build at the same millisecond",
         .serverTime = kRunningTime,
         .error = "",
         .lastResult = "Checked, Up to date",
         .logs = {{"Appupdate CheckEXE", kNormal}, {"AppUpdate: no update needed", kNormal}}},
        {.name = "running build newer",
         .serverTime = kRunningTime - 60'000,
         .error = "",
         .lastResult = "Checked, Up to date",
         .logs = {{"AppUpdate: no update needed", kNormal}}},
        {.name = "download failed: status 500",
         .faultOn = "DownloadFile",
         .fault = {.status = 500},
         .error = "Download error: 500:Internal Server Error",
         .wholeError = false,
         .lastResult = kRetried + "Download error: ",
         .logs = {{"AppUpdate: GetUpdateFile  Download error: 500:Internal Server Error", kError}}},
        {.name = "download failed: body cut short",
         .faultOn = "DownloadFile",
         .fault = {.cutBody = true},
         .error = "Download error: DownloadFile: ",
         .wholeError = false,
         .lastResult = kRetried + "Download error: ",
         .logs = {{"AppUpdate: GetUpdateFile  Download error: DownloadFile: ", kError}}},
        {.name = "download failed: size differs from the record",
         .faultOn = "GetFile",
         .fault = {.sizeDelta = 1},
         .error = "Download error: received " + std::to_string(kNewBuild.size()) +
                  " bytes where the record says " + std::to_string(kNewBuild.size() + 1),
         .lastResult = kRetried + "Download error: ",
         .logs = {{"AppUpdate: GetUpdateFile  Download error: received " +
                       std::to_string(kNewBuild.size()) + " bytes",
                   kError}}},
        {.name = "download failed: more than the record says",
         .faultOn = "GetFile",
         .fault = {.sizeDelta = -1},
         .error = "Download error: the server sent more than the record's " +
                  std::to_string(kNewBuild.size() - 1) + " bytes",
         .lastResult = kRetried + "Download error: ",
         .logs = {{"AppUpdate: GetUpdateFile  Download error: the server sent more", kError}}},
        {.name = "local write failed",
         .blockedName = "app.temp.dl",
         .error = "Download error local: cannot create <dir>/app.temp.dl: File exists",
         .lastResult = kRetried + "Download error local: cannot create",
         .logs = {{"AppUpdate: GetUpdateFile  Download error local: cannot create", kError}}},
        // The folder's update lock cannot be made: nothing is downloaded.
        {.name = "local write failed: folder not writable",
         .readOnlyFolder = true,
         .error = "",
         .lastResult = "Not updated now: cannot open ",
         .logs = {{"AppUpdate: not updating now: cannot open <dir>/app.update.lock: Permission "
                   "denied",
                   kError}}},
        {.name = "refused by onCanUpdate",
         .refuse = true,
         .error = "",
         .lastResult = "Cancelled by user",
         .logs = {{"AppUpdate: Update cancelled by user", kNormal}}},
        // Not a fault of the build: tried again at the next check.
        {.name = "swap failed",
         .blockedName = "app.temp.exe",
         .error = "Apply: cannot delete apptempfile <dir>/app.temp.exe",
         .lastResult = "Could not apply update: Apply: cannot delete apptempfile",
         .logs = {{"AppUpdate: Could not apply update file", kError}}},
        {.name = "one millisecond later: an update",
         .serverTime = kRunningTime + 1,
         .error = "",
         .lastResult = kBefore,
         .logs = {{"Appupdate CheckEXE", kNormal}},
         .applied = true},
    };
    return all;
}

class OneCheck : public UpdateTest, public testing::WithParamInterface<Row> {
protected:
    std::string inFolder(std::string text) const {
        const std::string dir = program_.path().string();
        for (auto at = text.find("<dir>"); at != std::string::npos; at = text.find("<dir>")) {
            text.replace(at, 5, dir);
        }
        return text;
    }

    bool loggedBeginning(const std::string& start, int level) const {
        for (const kq::log::LogRecord& r : log_.records()) {
            if (r.logClass == "txAppUpdate" && r.level == level && r.text.rfind(start, 0) == 0) {
                return true;
            }
        }
        return false;
    }
};

TEST_P(OneCheck, EndsAsTheTableSays) {
    const Row& row = GetParam();
    if (row.readOnlyFolder && ::geteuid() == 0) {
        GTEST_SKIP() << "root writes into any folder; the program test runs this as another user";
    }
    if (row.offered) offer(kNewBuild, row.serverTime);
    if (!row.faultOn.empty()) fake_.setFault(row.faultOn, row.fault);
    if (!row.blockedName.empty()) program_.write(row.blockedName + "/keep", "in the way");
    const auto mode = fs::status(exe()).permissions();

    UpdatePtr thread = make();
    if (row.unreachable) thread->setServer("http://127.0.0.1:1/api");
    if (row.refuse) thread->onCanUpdate = [](bool&) {};  // leaves CanUpdate false
    thread->setError(kBefore);
    thread->setLastResult(kBefore);

    if (row.readOnlyFolder)
        fs::permissions(program_.path(), fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(thread->DoUpdate(false), row.applied);
    if (row.readOnlyFolder)
        fs::permissions(program_.path(), fs::perms::owner_write, fs::perm_options::add);

    if (row.wholeError) {
        EXPECT_EQ(thread->error(), inFolder(row.error));
    } else {
        EXPECT_EQ(thread->error().rfind(inFolder(row.error), 0), 0u) << thread->error();
    }
    EXPECT_EQ(thread->LastResult().rfind(row.lastResult, 0), 0u) << thread->LastResult();
    for (const auto& [line, level] : row.logs) {
        EXPECT_TRUE(loggedBeginning(inFolder(line), level)) << line;
    }
    EXPECT_EQ(thread->cancelled(), row.refuse);
    EXPECT_EQ(thread->CheckCount(), 1);
    EXPECT_EQ(thread->lastCheck(), clock_);

    // No work file is left, whatever happened.
    if (row.blockedName != "app.temp.dl") {
        EXPECT_FALSE(fs::exists(program_ / "app.temp.dl"));
    }
    if (!row.applied) {
        EXPECT_EQ(fakes::readAll(exe()), kRunningBuild);
        EXPECT_EQ(fakes::writeTimeMs(exe()), kRunningTime);
        if (row.blockedName != "app.temp.exe") {
            EXPECT_FALSE(fs::exists(program_ / "app.temp.exe"));
        }
        if (row.refused) {
            // Remembered, so it is not fetched again; no update recorded.
            txAppUpdateCFG saved;
            ASSERT_TRUE(saved.Load());
            EXPECT_FALSE(saved.WasUpdated());
            EXPECT_EQ(saved.UpdateTime(), TDateTime{});
            EXPECT_EQ(services::dayMs(saved.RefusedTime()),
                      services::dayMs(services::fromUnixMs(row.serverTime)));
            EXPECT_EQ(saved.RefusedSize(), static_cast<qint64>(kNewBuild.size()));
        } else {
            EXPECT_FALSE(fs::exists(program_ / "CFG" / "(txAppUpdateCFG).json"));
        }
        EXPECT_TRUE(restarts_.empty());
        return;
    }
    // Applied: the new build in place with the server's time and the running file's mode, the
    // running build beside it, the update recorded and the restart asked for.
    EXPECT_EQ(fakes::readAll(exe()), kNewBuild);
    EXPECT_EQ(fakes::writeTimeMs(exe()), row.serverTime);
    EXPECT_EQ(fs::status(exe()).permissions(), mode);
    EXPECT_EQ(fakes::readAll(program_ / "app.temp.exe"), kRunningBuild);
    EXPECT_TRUE(thread->cfg()->WasUpdated());
    txAppUpdateCFG saved;
    ASSERT_TRUE(saved.Load());
    EXPECT_TRUE(saved.WasUpdated());
    EXPECT_TRUE(saved.LastVersion()->isSet);
    EXPECT_EQ(saved.UpdateTime(), clock_);
    // On trial until the new build has come up: beside the program, not in the settings.
    EXPECT_FALSE(saved.RestartTrial());
    EXPECT_TRUE(fs::exists(program_ / "app.temp.trial"));
    EXPECT_EQ(services::dayMs(saved.LastVersion()->FileDateTime),
              services::dayMs(services::fromUnixMs(kRunningTime)));
    EXPECT_TRUE(log_.has("txAppUpdate", "Applied Update", kNormal));
    ASSERT_EQ(restarts_.size(), 1u);
    EXPECT_EQ(restarts_[0], (std::vector<std::string>{"sleep", "--sleepms=1000", "nosplash=1"}));
    EXPECT_EQ(requestsFor("DownloadFile"), 1u);
}

INSTANTIATE_TEST_SUITE_P(UpdateCheck, OneCheck, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& info) {
                             std::string name;
                             for (char c : info.param.name) {
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             }
                             return name;
                         });

// The check after the restart finds the new build up to date: it carries the server's time.
TEST_F(UpdateTest, TheCheckAfterAnUpdateIsUpToDate) {
    offer();
    UpdatePtr thread = make();
    ASSERT_TRUE(thread->DoUpdate(false));
    UpdatePtr next = make();
    EXPECT_FALSE(next->DoUpdate(false));
    EXPECT_EQ(next->LastResult(), "Checked, Up to date");
    EXPECT_EQ(requestsFor("DownloadFile"), 1u);
}

// A stale work file of an earlier attempt is removed before the download.
TEST_F(UpdateTest, AStaleWorkFileIsReplaced) {
    offer();
    program_.write("app.temp.dl", "half of an older attempt");
    program_.write("app.temp.exe", "the build before the last");
    UpdatePtr thread = make();
    ASSERT_TRUE(thread->DoUpdate(false));
    EXPECT_EQ(fakes::readAll(exe()), kNewBuild);
    EXPECT_EQ(fakes::readAll(program_ / "app.temp.exe"), kRunningBuild);
}

}  // namespace
}  // namespace kq::updatetest
