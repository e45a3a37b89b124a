// The shell opens: the desktop's opener started directly with the file as its one argument,
// found on PATH; here a fake opener records its working folder and its argument vector.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fakes/temp_folder.h"
#include "support/log_capture.h"
#include "support/wait_until.h"
#include "xlib/services/identity/txappman.h"
#include "xlib/services/identity/txparams.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Writes "<working folder>\n" then one line per argument, whole once complete.
constexpr const char* kFakeOpener = R"(#!/bin/sh
out="$(dirname "$0")/opened"
{ pwd -P; for a in "$@"; do printf '%s\n' "$a"; done; } > "$out.part"
mv "$out.part" "$out"
)";

// The fixture puts a fake opener first on PATH and restores the old PATH after each test.
class ShellOpen : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake is named xdg-open and placed in bin_. These tests count on ShellOpen finding an
        // opener by that name on PATH.
        const fs::path opener = bin_.write("xdg-open", kFakeOpener);
        ::chmod(opener.c_str(), 0755);
        const char* path = ::getenv("PATH");
        // getenv answers null when PATH is unset; an empty string is then what TearDown puts back.
        oldPath_ = path ? path : "";
        // In front of the rest, which the fake itself needs (dirname, mv).
        ::setenv("PATH", (bin_.path().string() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", oldPath_.c_str(), 1); }

    // The opener's record: working folder, then its arguments; empty when it did not run.
    std::vector<std::string> opened() {
        const fs::path out = bin_.path() / "opened";
        // The fake writes opened.part and renames it, so once `opened` exists it is complete.
        // After 20 s without it the answer is empty, meaning the opener never ran.
        if (!waitUntil([&] { return fs::exists(out); }, 20s)) return {};
        std::ifstream in(out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // Removed so that the next case waits for its own record instead of reading this one.
        fs::remove(out);
        return lines;
    }

    kq::fakes::TempFolder bin_{"kq-opener-bin"};
    kq::fakes::TempFolder docs_{"kq-opener-docs"};
    const txParams params_;
    // Declared after params_, and members are built in declaration order, so params_ already
    // exists when app_ is constructed from it.
    txAppMan app_{params_, {"/opt/kq/app", {}}};
    std::string oldPath_;
};

TEST_F(ShellOpen, TheOpenerGetsTheFileAloneAsItsArgument) {
    // Quotes, $( ), ;, ' and & would each change the command if the name passed through a shell.
    // The expected argument shows it arriving unchanged.
    const std::string awkward = "my report \"v2\" $(rm -rf x); 'a' & b.txt";
    const fs::path file = docs_.write(awkward, "text");
    docs_.write("-dash.txt", "text");
    // Canonical paths are used because the fake prints pwd -P, which resolves symbolic links.
    const std::string here = fs::canonical(fs::current_path()).string();
    const std::string docs = fs::canonical(docs_.path()).string();
    struct Case {
        std::string name, file, folder;
        std::vector<std::string> expected;  // working folder, then the arguments
    };
    // An empty folder leaves the opener in the test's own working folder. A relative name starting
    // with - arrives as ./-dash.txt, so the opener cannot take it for an option.
    const std::vector<Case> cases = {
        {"absolute path", file.string(), "", {here, file.string()}},
        {"relative to the folder", awkward, docs_.path().string(), {docs, awkward}},
        {"a name like an option", "-dash.txt", docs_.path().string(), {docs, "./-dash.txt"}},
        {"a URL",
         "https://switch.example.net/a?b=1&c=2",
         "",
         {here, "https://switch.example.net/a?b=1&c=2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A positive answer means the opener was started; its record then shows the folder and the
        // arguments it got.
        EXPECT_GT(app_.ShellOpen(c.file, {}, c.folder), 0);
        EXPECT_EQ(opened(), c.expected);
    }
}

TEST_F(ShellOpen, WhatCannotBeOpenedAnswersTheFailureValueAndSaysWhy) {
    const fs::path file = docs_.write("a.txt", "text");
    struct Case {
        std::string name, file;
        std::vector<std::string> params;
        std::string folder, why;
    };
    const std::vector<Case> cases = {
        {"nothing", "", {}, "", "nothing to open"},
        {"missing file", (docs_.path() / "gone.txt").string(), {}, "", "no such file"},
        {"missing folder", "a.txt", {}, (docs_.path() / "gone").string(), "no such folder"},
        {"parameters", file.string(), {"--x"}, "", "not parameters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Each refusal answers kShellFailed and logs exactly one error line that contains the
        // reason for its case.
        EXPECT_EQ(app_.ShellOpen(c.file, c.params, c.folder), txAppMan::kShellFailed);
        const auto errors = log.find("txAppMan", TxLogLevel::Error, "ShellOpen = ");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].text.find(c.why), std::string::npos) << errors[0].text;
    }
    ::setenv("PATH", docs_.path().c_str(), 1);  // no opener there
    LogCapture log;
    // PATH now holds only docs_, which has no opener, so the call fails with its own logged
    // reason.
    EXPECT_EQ(app_.ShellOpen(file.string()), txAppMan::kShellFailed);
    EXPECT_EQ(log.find("txAppMan", TxLogLevel::Error, "ShellOpen = no desktop opener").size(), 1u);
    // No record means the fake in bin_ never ran.
    EXPECT_FALSE(fs::exists(bin_.path() / "opened"));
}

TEST_F(ShellOpen, RunningAsAdministratorIsRefused) {
    const fs::path file = docs_.write("a.txt", "text");
    LogCapture log;
    // ShellOpenAdmin refuses before starting any opener. The logged reason begins with "running ".
    EXPECT_EQ(app_.ShellOpenAdmin(file.string()), txAppMan::kShellFailed);
    EXPECT_EQ(log.find("txAppMan", TxLogLevel::Error, "ShellOpenAdmin = running ").size(), 1u);
    EXPECT_FALSE(fs::exists(bin_.path() / "opened"));
}

}  // namespace
