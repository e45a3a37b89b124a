// The real program with one of the files it reads replaced by a file that is no settings file:
// a link to /dev/zero, a named pipe, a sparse file of 1 GiB. It starts, reaches its device,
// tells the broker why it took the defaults, and leaves the file as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include "child_process.h"
#include "fakes/fake_log_broker.h"
#include "fakes/fake_log_broker_wire.h"
#include "fakes/fake_switch_device.h"
#include "support/odd_files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kq::apptest::ChildProcess;
using kq::apptest::readFile;

constexpr int32_t kTextCommand = -4;  // the log viewer's text command, zlib-compressed
constexpr auto kStartBound = 30s;     // start-up under the sanitizers on a busy machine

struct ReadFile {
    const char* name;
    const char* path;        // beside the executable
    const char* logClass;    // who says why
    const char* recordHead;  // the record's text up to the file's path
    const char* limit;       // of that file, in bytes
};

const ReadFile kFiles[] = {
    {"SwitchSettings", "CFG/(tKQZCFG).json", "tKQZCFG", "AO.Load = cannot read ", "1048576"},
    {"UpdateSettings", "CFG/(txAppUpdateCFG).json", "txAppUpdateCFG", "AO.Load = cannot read ",
     "1048576"},
    {"IconSettings", "CFG/(txIconsCFG).json", "txIconsCFG", "AO.Load = cannot read ", "1048576"},
    {"LogConfiguration", "zorv/zorv.json", "MASTER", "StringFromFile = ", "16777216"},
};

struct OddCase {
    ReadFile file;
    OddFile kind;
};

void PrintTo(const OddCase& c, std::ostream* out) {
    *out << c.file.path << " as " << oddFileName(c.kind);
}

std::vector<OddCase> allCases() {
    std::vector<OddCase> cases;
    for (const ReadFile& file : kFiles)
        for (const OddFile kind : allOddFiles()) cases.push_back({file, kind});
    return cases;
}

class OddFileStart : public ::testing::TestWithParam<OddCase> {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kq3switch-odd-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::copy_file(KQ3SWITCH_EXE, dir_ / "kq3switch");
        ASSERT_TRUE(device_.start(0));
        broker_ = std::make_unique<kq::fakes::FakeLogBroker>(0);
    }
    void TearDown() override {
        child_.reset();
        broker_.reset();
        device_.stop();
        if (!HasFailure()) {
            fs::remove_all(dir_);
        } else {
            std::cerr << "kept the program's folder: " << dir_ << "\n";
        }
    }

    fs::path dir_;
    kq::fakes::FakeSwitchDevice device_;
    std::unique_ptr<kq::fakes::FakeLogBroker> broker_;
    std::unique_ptr<ChildProcess> child_;
};

TEST_P(OddFileStart, StartsWithTheDefaultsSaysWhyAndLeavesTheFile) {
    const OddCase& c = GetParam();
    fs::create_directories(dir_ / "CFG");
    fs::create_directories(dir_ / "zorv");
    const bool deviceFile = std::string(c.file.name) == "SwitchSettings";
    if (!deviceFile) {
        std::ofstream(dir_ / "CFG" / "(tKQZCFG).json")
            << R"({"host":"127.0.0.1","port":)" << device_.port()
            << R"(,"EnablePolling":true,"PollMS":500})";
    }
    const fs::path odd = dir_ / c.file.path;
    ASSERT_TRUE(oddFile(odd, c.kind));
    const std::string before = fileFace(odd);

    child_ = std::make_unique<ChildProcess>();
    ASSERT_TRUE(child_->start((dir_ / "kq3switch").string(), {},
                              {{"QT_QPA_PLATFORM", "offscreen"},
                               {"KQ3_LOG_BROKER", "127.0.0.1:" + std::to_string(broker_->port())},
                               {"KQ3_UPDATE_SERVICE", ""}},
                              dir_.string(), (dir_ / "stdout.txt").string(),
                              (dir_ / "stderr.txt").string()));

    const std::string expected =
        std::string(c.file.recordHead) + odd.string() + ": " + oddFileRefusal(c.kind, c.file.limit);
    const auto said = broker_->waitFor(
        [&](const kq::fakes::FakeLogRecord& r) {
            return r.logClass == c.file.logClass && r.messageText == expected && r.level == 3;
        },
        kStartBound);
    EXPECT_TRUE(said) << expected << "\n" << readFile((dir_ / "stderr.txt").string());
    if (!deviceFile) {
        // The device of the settings file was asked: the start went on with the defaults.
        EXPECT_TRUE(device_.log().waitForCount(1, kStartBound));
        EXPECT_EQ(device_.log().entries().front(), "/csinfo");
    }
    const auto connected = broker_->waitFor(
        [](const kq::fakes::FakeLogRecord& r) { return r.messageText == "connected"; },
        kStartBound);
    ASSERT_TRUE(connected);
    broker_->sendCommand(connected->identity, kTextCommand,
                         kq::fakes::brokerwire::zlibDeflate("quit"));
    const auto code = child_->waitExit(10s);
    ASSERT_TRUE(code) << "the program did not end";
    EXPECT_EQ(*code, 0) << readFile((dir_ / "stderr.txt").string());
    EXPECT_EQ(fileFace(odd), before);
}

INSTANTIATE_TEST_SUITE_P(Files, OddFileStart, ::testing::ValuesIn(allCases()),
                         [](const auto& info) {
                             return std::string(info.param.file.name) +
                                    oddFileName(info.param.kind);
                         });

}  // namespace
