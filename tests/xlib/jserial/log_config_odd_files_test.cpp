// "zorv/zorv.json" that is no configuration file: a link to /dev/zero, a named pipe, a sparse
// file of 1 GiB. The read answers at once with the defaults, says why, and leaves the file.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "support/log_capture.h"
#include "support/odd_files.h"
#include "xlib/jserial/log_config_file.h"
#include "xlib/settings/exe_folder.h"
#include "zorv/client/tlogcfg.h"

namespace {

namespace fs = std::filesystem;

TEST(LogConfigOddFile, IsRefusedAtOnceWithTheDefaultsKeptAndTheFileLeftAlone) {
    for (const OddFile kind : allOddFiles()) {
        SCOPED_TRACE(oddFileName(kind));
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        kq::settings::setExecutableFolder(dir.path());
        const fs::path file = fs::path(dir.path().toStdString()) / "zorv" / "zorv.json";
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(oddFile(file, kind));
        const std::string before = fileFace(file);
        LogCapture capture;

        tLogCFG store;
        kq::jserial::loadLogConfigFile(store);

        EXPECT_TRUE(store.Enabled());
        EXPECT_FALSE(store.KeepErrors());
        EXPECT_EQ(store.MaxErrors(), 5);
        EXPECT_EQ(store.classes()->count(), 0);
        EXPECT_TRUE(capture.has(
            "MASTER", "StringFromFile = " + file.string() + ": " + oddFileRefusal(kind, "16777216"),
            static_cast<int>(TxLogLevel::Error)));
        EXPECT_EQ(fileFace(file), before);
        kq::settings::setExecutableFolder({});
        kq::log::logConfig().setEnabled(true);
    }
}

}  // namespace
