// The real program on an X display of its own (xvfb-run), driven as a person drives it with
// xdotool: the gear opens the settings window, a click on the port's value opens its editor,
// the second device's port is typed in, Enter takes it and OK saves it. The settings file then
// holds the new port and the title names the second device (the window logs the title it shows;
// the test reads it at the fake log broker). The same by keyboard alone once the window is open:
// arrows to the port, typing starts the edit, Enter takes it, Tab to OK and Enter; and Escape
// twice (the edit, then the window) writes nothing. And a port taken with Enter, then Escape
// without OK: the panel never asks the other device. Skipped when xvfb-run or xdotool is missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "fakes/fake_log_broker.h"
#include "fakes/fake_log_broker_wire.h"
#include "fakes/fake_switch_device.h"
#include "platform/text/ascii_text.h"
#include "support/wait_until.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kq::apptest::ChildProcess;
using kq::apptest::readFile;

constexpr int32_t kTextCommand = -4;  // the log viewer's text command, zlib-compressed
constexpr auto kStartBound = 60s;     // X server and program under the sanitizers, busy machine
constexpr auto kStepBound = 20s;      // one step of the user's

// Where the user clicks, from the windows' layouts. Main window: the gear sits at the right end
// of the 50-pixel title bar, 12 from the edge, 30 wide. Settings window (640 x 480): the
// inspector at (12, 12) inside a one-pixel frame, a header of 1 and rows of 75, the port on the
// fourth row; the OK button at (416, 8) in the 40-pixel bar at the bottom, 100 x 24.
constexpr int kGearFromRight = 12 + 15;
constexpr int kTitleBarMiddle = 25;
constexpr int kPortValueX = 400;
constexpr int kPortValueY = 12 + 1 + 1 + 3 * 75 + 75 / 2;
constexpr int kOkX = 416 + 50;
constexpr int kOkY = 480 - 40 + 8 + 12;

std::optional<std::string> findInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return std::nullopt;
}

class SettingsUnderX : public ::testing::Test {
protected:
    void SetUp() override {
        xvfbRun_ = findInPath("xvfb-run");
        xdotool_ = findInPath("xdotool");
        setsid_ = findInPath("setsid");
        if (!xvfbRun_ || !xdotool_ || !setsid_) {
            GTEST_SKIP() << "skipped: needs xvfb-run, xdotool and setsid on PATH (Debian: "
                            "apt-get install xvfb xauth xdotool); missing:"
                         << (xvfbRun_ ? "" : " xvfb-run") << (xdotool_ ? "" : " xdotool")
                         << (setsid_ ? "" : " setsid");
        }
        std::string pattern = (fs::temp_directory_path() / "kq3switch-x-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::copy_file(KQ3SWITCH_EXE, dir_ / "kq3switch");
        ASSERT_TRUE(first_.start(0));
        ASSERT_TRUE(second_.start(0));
        broker_ = std::make_unique<kq::fakes::FakeLogBroker>(0);
    }

    void TearDown() override {
        if (program_) {
            // The program, xvfb-run and its X server share one session: nothing stays behind.
            if (program_->running()) {
                ::kill(-program_->pid(), SIGTERM);
                if (!program_->waitExit(10s)) ::kill(-program_->pid(), SIGKILL);
            }
            program_.reset();
        }
        broker_.reset();
        first_.stop();
        second_.stop();
        if (dir_.empty()) return;
        if (!HasFailure()) {
            fs::remove_all(dir_);
        } else {
            std::cerr << "kept the program's folder: " << dir_ << "\n";
        }
    }

    void writeSettings(int port) {
        fs::create_directories(dir_ / "CFG");
        std::ofstream(dir_ / "CFG" / "(tKQZCFG).json")
            << R"({"host":"127.0.0.1","port":)" << port << "}";
    }

    // The program under xvfb-run, in a session of its own. A display number from a range of its
    // own, so that other X servers on the machine are not in the way.
    void launch() {
        const fs::path inner = dir_ / "in-display.sh";
        std::ofstream(inner) << "#!/bin/sh\n"
                                "printf '%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" > x-session.tmp\n"
                                "mv x-session.tmp x-session.txt\n"
                                "exec ./kq3switch\n";
        fs::permissions(inner, fs::perms::owner_all);
        const std::string firstDisplay = std::to_string(200 + ::getpid() % 500);
        program_ = std::make_unique<ChildProcess>();
        ASSERT_TRUE(program_->start(
            *setsid_,
            {*xvfbRun_, "-a", "-n", firstDisplay, "-s", "-screen 0 1280x800x24 -nolisten tcp",
             inner.string()},
            {{"QT_QPA_PLATFORM", "xcb"},
             {"KQ3_LOG_BROKER", "127.0.0.1:" + std::to_string(broker_->port())}},
            dir_.string(), (dir_ / "stdout.txt").string(), (dir_ / "stderr.txt").string()));
        const fs::path session = dir_ / "x-session.txt";
        ASSERT_TRUE(waitUntil([&] { return fs::exists(session); }, kStartBound, 50ms)) << errors();
        std::ifstream in(session);
        std::getline(in, display_);
        std::getline(in, xauthority_);
        ASSERT_FALSE(display_.empty());
    }

    std::string errors() const { return readFile((dir_ / "stderr.txt").string()); }

    // Runs xdotool on the program's display; its output, or nothing when it failed.
    std::optional<std::string> xdo(const std::vector<std::string>& args) {
        const fs::path out = dir_ / "xdotool.out";
        ChildProcess x;
        if (!x.start(*xdotool_, args, {{"DISPLAY", display_}, {"XAUTHORITY", xauthority_}},
                     dir_.string(), out.string(), (dir_ / "xdotool.err").string())) {
            return std::nullopt;
        }
        const auto code = x.waitExit(kStepBound);
        if (!code || *code != 0) {
            ADD_FAILURE() << "xdotool failed: " << testing::PrintToString(args) << "\n"
                          << readFile((dir_ / "xdotool.err").string());
            return std::nullopt;
        }
        return readFile(out.string());
    }

    // The visible window with exactly this caption, once it is there.
    std::string window(const std::string& caption) {
        const auto ids = xdo({"search", "--sync", "--onlyvisible", "--name", "^" + caption + "$"});
        if (!ids) return {};
        return std::string(kq::text::trimEnd(ids->substr(0, ids->find('\n')), "\n\r "));
    }

    int windowWidth(const std::string& id) {
        const auto shell = xdo({"getwindowgeometry", "--shell", id});
        if (!shell) return 0;
        const auto at = shell->find("WIDTH=");
        return at == std::string::npos ? 0 : std::atoi(shell->c_str() + at + 6);
    }

    void clickIn(const std::string& id, int x, int y) {
        ASSERT_TRUE(
            xdo({"mousemove", "--window", id, std::to_string(x), std::to_string(y), "click", "1"}));
    }

    // Whether a window with exactly this caption is visible now (xdotool finds none: exit 1).
    bool visible(const std::string& caption) {
        ChildProcess x;
        if (!x.start(*xdotool_, {"search", "--onlyvisible", "--name", "^" + caption + "$"},
                     {{"DISPLAY", display_}, {"XAUTHORITY", xauthority_}}, dir_.string(),
                     "/dev/null", "/dev/null")) {
            return false;
        }
        const auto code = x.waitExit(kStepBound);
        return code && *code == 0;
    }

    // Keys, each pressed and released, to the window with the keyboard focus.
    void keys(const std::vector<std::string>& names) {
        std::vector<std::string> args = {"key", "--clearmodifiers", "--delay", "60"};
        args.insert(args.end(), names.begin(), names.end());
        ASSERT_TRUE(xdo(args));
    }

    // The main window's gear opens the settings window; the keyboard goes to it.
    std::string openSettings(const std::string& main) {
        const int width = windowWidth(main);
        EXPECT_GT(width, kGearFromRight);
        clickIn(main, width - kGearFromRight, kTitleBarMiddle);
        const std::string settings = window("Settings");
        if (!settings.empty()) xdo({"windowfocus", "--sync", settings});
        return settings;
    }

    // The title the main window shows, as it logs it.
    bool titleShown(const std::string& title) {
        return broker_
            ->waitFor(
                [&](const kq::fakes::FakeLogRecord& r) {
                    return r.logClass == "TMF" && r.messageText == "title = " + title;
                },
                kStartBound)
            .has_value();
    }

    // The device requests of a fake with this path ("/get", "/csinfo").
    static std::size_t asked(const kq::fakes::FakeSwitchDevice& device, const std::string& path) {
        const auto entries = device.log().entries();
        return std::size_t(std::count(entries.begin(), entries.end(), path));
    }

    // Until the panel has polled the first device `polls` more times.
    bool morePolls(std::size_t polls) {
        const std::size_t from = asked(first_, "/get");
        return waitUntil([&] { return asked(first_, "/get") >= from + polls; }, kStepBound, 50ms);
    }

    std::string settingsFile() const {
        return readFile((dir_ / "CFG" / "(tKQZCFG).json").string());
    }

    void quit() {
        const auto connected = broker_->waitFor(
            [](const kq::fakes::FakeLogRecord& r) { return r.messageText == "connected"; }, 1s);
        ASSERT_TRUE(connected);
        broker_->sendCommand(connected->identity, kTextCommand,
                             kq::fakes::brokerwire::zlibDeflate("quit"));
    }

    // An X picture of one window, for a person to look at; only when ImageMagick is there.
    void picture(const std::string& id, const std::string& name) {
        const auto import = findInPath("import");
        if (!import) return;
        const fs::path artifacts = KQ_ARTIFACTS_DIR;
        fs::create_directories(artifacts);
        ChildProcess shot;
        if (shot.start(*import, {"-window", id, (artifacts / name).string()},
                       {{"DISPLAY", display_}, {"XAUTHORITY", xauthority_}}, dir_.string(),
                       "/dev/null", "/dev/null")) {
            shot.waitExit(kStepBound);
        }
    }

    fs::path dir_;
    kq::fakes::FakeSwitchDevice first_;
    kq::fakes::FakeSwitchDevice second_{{"00", "02:00:00:00:4b:5b", "KQZ second switch"}};
    std::unique_ptr<kq::fakes::FakeLogBroker> broker_;
    std::unique_ptr<ChildProcess> program_;
    std::optional<std::string> xvfbRun_, xdotool_, setsid_;
    std::string display_, xauthority_;
};

TEST_F(SettingsUnderX, GearPortEnterOkMovesThePanelToTheSecondDevice) {
    writeSettings(first_.port());
    launch();
    ASSERT_TRUE(titleShown("KQZ fake switch (02:00:00:00:4b:5a)")) << errors();

    const std::string main = window("KQ3 Switch");
    ASSERT_FALSE(main.empty());
    const int width = windowWidth(main);
    ASSERT_GT(width, kGearFromRight);
    clickIn(main, width - kGearFromRight, kTitleBarMiddle);

    const std::string settings = window("Settings");
    ASSERT_FALSE(settings.empty()) << "the gear did not open the settings window";
    clickIn(settings, kPortValueX, kPortValueY);
    ASSERT_TRUE(xdo({"key", "--clearmodifiers", "ctrl+a"}));
    ASSERT_TRUE(xdo({"type", "--delay", "20", std::to_string(second_.port())}));
    picture(settings, "settings_window_x.png");
    ASSERT_TRUE(xdo({"key", "Return"}));
    clickIn(settings, kOkX, kOkY);

    const std::string expected =
        R"({"AOG":"","EnablePolling":true,"host":"127.0.0.1","name":"","PollMS":500,"port":)" +
        std::to_string(second_.port()) + "}";
    EXPECT_TRUE(waitUntil([&] { return settingsFile() == expected; }, kStepBound, 50ms))
        << settingsFile();
    EXPECT_TRUE(titleShown("KQZ second switch (02:00:00:00:4b:5b)"));
    const auto asked = second_.log().entries();
    EXPECT_NE(std::find(asked.begin(), asked.end(), "/csinfo"), asked.end());

    quit();
    const auto code = program_->waitExit(kStepBound);
    ASSERT_TRUE(code) << "the program did not end";
    EXPECT_EQ(*code, 0) << errors();
}

TEST_F(SettingsUnderX, KeyboardOnlyPortEnterTabOkThenEscapeTwiceWritesNothing) {
    writeSettings(first_.port());
    launch();
    ASSERT_TRUE(titleShown("KQZ fake switch (02:00:00:00:4b:5a)")) << errors();
    const std::string main = window("KQ3 Switch");
    ASSERT_FALSE(main.empty());

    // To the port (the fourth row), typing starts the edit, Enter takes it, Tab to OK, Enter.
    std::string settings = openSettings(main);
    ASSERT_FALSE(settings.empty()) << "the gear did not open the settings window";
    picture(settings, "settings_keyboard_open.png");
    keys({"Home", "Down", "Down", "Down"});
    ASSERT_TRUE(xdo({"type", "--delay", "40", std::to_string(second_.port())}));
    picture(settings, "settings_keyboard_editing.png");
    keys({"Return", "Tab"});
    picture(settings, "settings_keyboard_ok_focused.png");
    keys({"Return"});
    const std::string expected =
        R"({"AOG":"","EnablePolling":true,"host":"127.0.0.1","name":"","PollMS":500,"port":)" +
        std::to_string(second_.port()) + "}";
    EXPECT_TRUE(waitUntil([&] { return settingsFile() == expected; }, kStepBound, 50ms))
        << settingsFile();
    EXPECT_TRUE(titleShown("KQZ second switch (02:00:00:00:4b:5b)"));
    EXPECT_TRUE(waitUntil([&] { return !visible("Settings"); }, kStepBound, 100ms));

    // Again to the port and the first device's port typed in; Escape drops the edit, a second
    // Escape closes the window as Cancel: the file and the connection stay as they are.
    settings = openSettings(main);
    ASSERT_FALSE(settings.empty());
    keys({"Home", "Down", "Down", "Down"});
    ASSERT_TRUE(xdo({"type", "--delay", "40", std::to_string(first_.port())}));
    const std::size_t firstAsked = first_.log().entries().size();
    keys({"Escape"});
    EXPECT_TRUE(visible("Settings")) << "the first Escape only drops the edit";
    keys({"Escape"});
    EXPECT_TRUE(waitUntil([&] { return !visible("Settings"); }, kStepBound, 100ms))
        << "the second Escape closes the window";
    std::this_thread::sleep_for(500ms);  // a restart, were there one, would ask the first device
    EXPECT_EQ(settingsFile(), expected);
    EXPECT_EQ(first_.log().entries().size(), firstAsked);

    quit();
    const auto code = program_->waitExit(kStepBound);
    ASSERT_TRUE(code) << "the program did not end";
    EXPECT_EQ(*code, 0) << errors();
}

// The second device's port typed in and taken with Enter, some polls' time, then Escape: the
// window edits a copy, so the panel never asks the second device and the file stays as it was.
TEST_F(SettingsUnderX, PortEnterWaitEscapeAsksNothingOfTheOtherDevice) {
    writeSettings(first_.port());
    const std::string file = settingsFile();
    launch();
    ASSERT_TRUE(titleShown("KQZ fake switch (02:00:00:00:4b:5a)")) << errors();
    const std::string main = window("KQ3 Switch");
    ASSERT_FALSE(main.empty());

    const std::string settings = openSettings(main);
    ASSERT_FALSE(settings.empty()) << "the gear did not open the settings window";
    keys({"Home", "Down", "Down", "Down"});
    ASSERT_TRUE(xdo({"type", "--delay", "40", std::to_string(second_.port())}));
    keys({"Return"});
    picture(settings, "settings_port_taken_x.png");
    // The panel polls once a second: time enough for an edit that reached it to show.
    EXPECT_TRUE(morePolls(3)) << "the panel stopped polling the first device";
    EXPECT_EQ(second_.log().size(), 0u) << "the panel asked the other device before OK";

    keys({"Escape"});
    EXPECT_TRUE(waitUntil([&] { return !visible("Settings"); }, kStepBound, 100ms))
        << "Escape closes the window";
    EXPECT_TRUE(morePolls(2));
    EXPECT_EQ(second_.log().size(), 0u) << "the panel asked the other device after Escape";
    EXPECT_EQ(settingsFile(), file);

    quit();
    const auto code = program_->waitExit(kStepBound);
    ASSERT_TRUE(code) << "the program did not end";
    EXPECT_EQ(*code, 0) << errors();
}

}  // namespace
