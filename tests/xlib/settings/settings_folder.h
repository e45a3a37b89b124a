#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "support/log_capture.h"
#include "xlib/settings/exe_folder.h"

// Points the executable folder at a fresh temporary folder and captures the log records.
class SettingsFolderTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        kq::settings::setExecutableFolder(dir.path());
    }
    void TearDown() override { kq::settings::setExecutableFolder({}); }

    QString cfgFolder() const { return dir.path() + "/CFG"; }

    QTemporaryDir dir;
    LogCapture capture;
};
