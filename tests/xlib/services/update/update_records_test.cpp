// The self-update's records: the version of the running build, its snapshot and the update
// settings file.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>

#include "fakes/temp_folder.h"
#include "platform/sysinfo/kq_version.h"
#include "support/log_capture.h"
#include "xlib/services/files/fs_time.h"
#include "xlib/services/update/txappupdatecfg.h"
#include "xlib/services/update/txverinfo.h"
#include "xlib/settings/exe_folder.h"

namespace {

using kq::fakes::TempFolder;
using kq::services::fromUnixMs;

constexpr std::int64_t kBuildTime = 1714558830123;  // 2024-05-01 10:20:30.123 UTC

// The version numbers and texts are compared with the build's constants from kq_version, while the
// date must equal the write time set on the file given to the constructor.
TEST(VersionRecord, NumbersAndTextsAreThisBuildsAndTheDateIsTheFiles) {
    TempFolder folder("kq-verinfo");
    kq::fakes::setWriteTimeMs(folder.write("app", "build"), kBuildTime);
    const txVerInfo version((folder / "app").string());
    EXPECT_TRUE(version.VersionInfoAvailable());
    EXPECT_EQ(version.MajorVersion(), kq::sysinfo::kVersionMajor);
    EXPECT_EQ(version.MinorVersion(), kq::sysinfo::kVersionMinor);
    EXPECT_EQ(version.Release(), kq::sysinfo::kVersionRelease);
    EXPECT_EQ(version.Build(), kq::sysinfo::kVersionBuild);
    EXPECT_EQ(version.FileVersion(), kq::sysinfo::kVersionText);
    EXPECT_EQ(version.ProductVersion(), kq::sysinfo::kVersionText);
    EXPECT_EQ(version.ProductName(), "KQ3 Switch");
    EXPECT_EQ(version.InternalName(), "kq3switch");
    EXPECT_EQ(version.FileDateTime(), fromUnixMs(kBuildTime));
}

// The swap renames the running file aside and puts another under its name: the running
// build's date stays its own.
TEST(VersionRecord, DateFollowsTheFileItWasMadeFor) {
    TempFolder folder("kq-verinfo");
    kq::fakes::setWriteTimeMs(folder.write("app", "running"), kBuildTime);
    const txVerInfo version((folder / "app").string());
    std::filesystem::rename(folder / "app", folder / "app.temp.exe");
    // The file now named app is given a time 60'000 ms later, so a date taken from the path rather
    // than from the first file would differ by one minute.
    kq::fakes::setWriteTimeMs(folder.write("app", "new"), kBuildTime + 60'000);
    EXPECT_EQ(version.FileDateTime(), fromUnixMs(kBuildTime));

    kq::fakes::setWriteTimeMs(folder / "app.temp.exe", kBuildTime - 1);  // read on each ask
    EXPECT_EQ(version.FileDateTime(), fromUnixMs(kBuildTime - 1));
}

TEST(VersionRecord, MissingFileHasNoDate) {
    // A path that cannot exist makes VersionInfoAvailable false and leaves the date as a default
    // TDateTime.
    const txVerInfo version("/nonexistent/kq/app");
    EXPECT_FALSE(version.VersionInfoAvailable());
    EXPECT_EQ(version.FileDateTime(), TDateTime{});
    EXPECT_EQ(version.Build(), kq::sysinfo::kVersionBuild);  // the numbers are the build's still
}

TEST(SavedVersion, AssignFromCopiesEveryValueAndSetsIsSet) {
    TempFolder folder("kq-verinfo");
    kq::fakes::setWriteTimeMs(folder.write("app", "build"), kBuildTime);
    const txVerInfo version((folder / "app").string());
    // A fresh saved record has isSet false until AssignFrom fills it.
    txSavedVerInfo saved;
    EXPECT_FALSE(saved.isSet);
    saved.AssignFrom(version);
    EXPECT_TRUE(saved.isSet);
    // Each pair holds a copied text field and the Text key whose StringValue it must equal;
    // streaming the key on failure names the field that differs.
    const std::pair<std::string, txVerInfo::Text> texts[] = {
        {saved.CompanyName, txVerInfo::kCompanyName},
        {saved.fileDescription, txVerInfo::kFileDescription},
        {saved.FileVersion, txVerInfo::kFileVersion},
        {saved.internalname, txVerInfo::kInternalName},
        {saved.Copyright, txVerInfo::kCopyright},
        {saved.Trademarks, txVerInfo::kTrademarks},
        {saved.OriginalFileName, txVerInfo::kOriginalFilename},
        {saved.ProductName, txVerInfo::kProductName},
        {saved.ProductVersion, txVerInfo::kProductVersion},
        {saved.Comments, txVerInfo::kComments},
    };
    for (const auto& [copied, which] : texts)
        EXPECT_EQ(copied, version.StringValue(which)) << which;
    EXPECT_EQ(saved.MajorVersion, version.MajorVersion());
    EXPECT_EQ(saved.MinorVersion, version.MinorVersion());
    EXPECT_EQ(saved.Release, version.Release());
    EXPECT_EQ(saved.build, version.Build());
    EXPECT_EQ(saved.debugBuild, version.DebugBuild());
    EXPECT_EQ(saved.preRelease, version.PreRelease());
    EXPECT_EQ(saved.privateBuild, version.PrivateBuild());
    EXPECT_EQ(saved.SpecialBuild, version.SpecialBuild());
    // The copied date must match the file's write time to the millisecond, not just the day.
    EXPECT_EQ(saved.FileDateTime, fromUnixMs(kBuildTime));
}

// Points the executable folder at a fresh temporary folder, so Save and Load use its
// CFG/(txAppUpdateCFG).json; TearDown clears the folder setting again so later tests do not write
// here.
class UpdateSettingsFile : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        kq::settings::setExecutableFolder(dir_.path());
    }
    void TearDown() override { kq::settings::setExecutableFolder({}); }

    std::string fileText() const {
        // If nothing was saved the stream never opens and the text comes back empty.
        std::ifstream in((dir_.path() + "/CFG/(txAppUpdateCFG).json").toStdString());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    QTemporaryDir dir_;
    LogCapture log_;
};

// Without an update thread the state members show fixed texts; every member is written.
TEST_F(UpdateSettingsFile, DefaultsAreWrittenAsOneLine) {
    txAppUpdateCFG cfg;
    ASSERT_TRUE(cfg.Save());
    // In the expected text the keys, nested ones included, run in alphabetical order ignoring
    // case, with no spaces or line breaks, and unset dates are written as 0.
    EXPECT_EQ(
        fileText(),
        R"({"AOG":"","Auto":true,"CheckInterval":60000,"CopyParams":true,"Enabled":true,)"
        R"("Error":"Not connected to update object","LastCheck":0,)"
        R"("LastResult":"Not connected to uppdate object","LastVersion":{"AOG":"",)"
        R"("build":0,"Comments":"","CompanyName":"","Copyright":"","debugBuild":false,)"
        R"("FileDateTime":0,"fileDescription":"","FileVersion":"","internalname":"",)"
        R"("isSet":false,"MajorVersion":0,"MinorVersion":0,"OriginalFileName":"",)"
        R"("preRelease":false,"privateBuild":false,"ProductName":"","ProductVersion":"",)"
        R"("Release":0,"SpecialBuild":false,"Trademarks":""},"LogEnable":true,)"
        R"("RefusedSize":0,"RefusedTime":0,)"
        R"("RestartParams":"sleep --sleepms=1000 nosplash=1","RestartTrial":false,"Server":"",)"
        R"("UpdateTime":0,"WasUpdated":false})");
}

TEST_F(UpdateSettingsFile, SetUpdatedRecordsTheRunningBuildAndSaves) {
    TempFolder folder("kq-verinfo");
    kq::fakes::setWriteTimeMs(folder.write("app", "build"), kBuildTime);
    txAppUpdateCFG cfg;
    // The unique_ptr hands cfg the record of the running build; SetUpdated must copy it into
    // LastVersion, set WasUpdated and save, which reloading into a second object checks.
    cfg.setThisVersion(std::make_unique<txVerInfo>((folder / "app").string()));
    ASSERT_TRUE(cfg.SetUpdated());

    txAppUpdateCFG loaded;
    ASSERT_TRUE(loaded.Load());
    EXPECT_TRUE(loaded.WasUpdated());
    EXPECT_TRUE(loaded.LastVersion()->isSet);
    EXPECT_EQ(loaded.LastVersion()->build, kq::sysinfo::kVersionBuild);
    EXPECT_EQ(loaded.LastVersion()->FileVersion, kq::sysinfo::kVersionText);
    // The date survives the trip through the file and is compared through dayMs, as UpdateTime is
    // in the undo test.
    EXPECT_EQ(kq::services::dayMs(loaded.LastVersion()->FileDateTime),
              kq::services::dayMs(fromUnixMs(kBuildTime)));
}

// Undoing an update clears its record and saves; a start that put the kept build back without
// knowing why keeps UpdateTime, so the next attempt waits its gap.
TEST_F(UpdateSettingsFile, UndoUpdateClearsTheUpdateRecord) {
    const TDateTime updated = fromUnixMs(kBuildTime);
    // Both arguments run in one test; each pass saves a recorded update first, so UndoUpdate
    // starts from a file with WasUpdated, UpdateTime and RestartTrial set.
    for (const bool keepUpdateTime : {false, true}) {
        SCOPED_TRACE(keepUpdateTime ? "UpdateTime kept" : "UpdateTime cleared");
        txAppUpdateCFG cfg;
        cfg.setWasUpdated(true);
        cfg.setUpdateTime(updated);
        cfg.setRestartTrial(true);
        ASSERT_TRUE(cfg.Save());
        ASSERT_TRUE(cfg.UndoUpdate(keepUpdateTime));
        txAppUpdateCFG loaded;
        ASSERT_TRUE(loaded.Load());
        EXPECT_FALSE(loaded.WasUpdated());
        EXPECT_FALSE(loaded.RestartTrial());
        // With keepUpdateTime the loaded time is still kBuildTime; without it the time is the
        // default TDateTime.
        EXPECT_EQ(kq::services::dayMs(loaded.UpdateTime()),
                  kq::services::dayMs(keepUpdateTime ? updated : TDateTime{}));
    }
}

// The file sets every member by hand: Error, LastResult and LastCheck must come back as their
// fixed defaults, while Server, RestartParams, CopyParams and CheckInterval take the file's
// values.
TEST_F(UpdateSettingsFile, ReadOnlyMembersAreIgnoredWhenRead) {
    // ofstream does not create folders, and nothing was saved before, so CFG is made here first.
    std::filesystem::create_directories((dir_.path() + "/CFG").toStdString());
    std::ofstream((dir_.path() + "/CFG/(txAppUpdateCFG).json").toStdString())
        << R"({"Error":"x","LastResult":"y","LastCheck":5,"Server":"https://u.example:90/api",)"
        << R"("RestartParams":"a b","CopyParams":false,"CheckInterval":1234})";
    txAppUpdateCFG cfg;
    ASSERT_TRUE(cfg.Load());
    EXPECT_EQ(cfg.Error(), "Not connected to update object");
    EXPECT_EQ(cfg.LastResult(), "Not connected to uppdate object");
    EXPECT_EQ(cfg.LastCheck(), TDateTime{});
    EXPECT_EQ(cfg.Server(), "https://u.example:90/api");
    EXPECT_EQ(cfg.RestartParams(), "a b");
    EXPECT_FALSE(cfg.CopyParams());
    EXPECT_EQ(cfg.CheckInterval(), 1234);
}

}  // namespace
