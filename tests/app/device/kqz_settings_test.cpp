// The switch settings, their file and the program's start-up of them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/device/kqz.h"
#include "app/device/kqz_globals.h"
#include "platform/reflection/class_properties.h"
#include "platform/reflection/class_registry.h"
#include "support/log_capture.h"
#include "xlib/settings/exe_folder.h"
#include "xlib/settings/xj.h"

namespace {

// Fresh settings serialize to these keys and defaults, and the base URL is built from host and
// port.
TEST(tKQZCFG, DefaultsNameALocalDevice) {
    tKQZCFG cfg;
    EXPECT_EQ(xj(&cfg, true),
              R"({"AOG":"","EnablePolling":true,"host":"127.0.0.1","name":"","PollMS":500,)"
              R"("port":4747})");
    EXPECT_EQ(cfg.BaseURL(), "http://127.0.0.1:4747/");
}

// Points the executable folder at a temporary directory, so startDeviceSettings reads
// CFG/(tKQZCFG).json there. TearDown shuts the settings down and clears the folder so the next
// test starts fresh.
class DeviceStartup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        kq::settings::setExecutableFolder(dir.path());
    }
    void TearDown() override {
        kq::device::shutdownDeviceSettings();
        kq::settings::setExecutableFolder({});
    }
    // Writes the settings file and starts the settings from it.
    void StartFrom(const char* json) {
        ASSERT_TRUE(QDir(dir.path()).mkpath("CFG"));
        QFile file(dir.filePath("CFG/(tKQZCFG).json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
        file.close();
        kq::device::startDeviceSettings();
        ASSERT_NE(CFG, nullptr);
    }
    QTemporaryDir dir;
};

TEST_F(DeviceStartup, SettingsComeFromTheFileBesideTheExecutable) {
    StartFrom(R"({"AOG":"","EnablePolling":false,"host":"10.0.0.9","name":"",)"
              R"("PollMS":2000,"port":8080})");
    EXPECT_EQ(CFG->host(), "10.0.0.9");
    EXPECT_EQ(CFG->port(), 8080);
    EXPECT_FALSE(CFG->EnablePolling());
    EXPECT_EQ(CFG->PollMS(), 2000);
}

// No file is written, so every setting keeps its default.
TEST_F(DeviceStartup, AMissingFileKeepsTheDefaults) {
    kq::device::startDeviceSettings();
    ASSERT_NE(CFG, nullptr);
    EXPECT_EQ(CFG->host(), "127.0.0.1");
    EXPECT_EQ(CFG->port(), 4747);
}

// Hand-edited files with values the program cannot use: each is refused with a log record and
// the value in use stays workable.
struct FileCase {
    const char* name;
    const char* json;
    int port;
    int pollMS;
    TxLogLevel level;    // of the record about the value
    const char* record;  // its start; empty: nothing logged about it
};

// Ports outside 1..65535 are refused at Error and 4747 stays. A negative PollMS is refused at
// Warning and 500 stays. 0, 1, 65535 and the good values are taken.
const FileCase kFileCases[] = {
    {"PortZero", R"({"port":0})", 4747, 500, TxLogLevel::Error, "port = 0 is not a TCP port"},
    {"PortNegative", R"({"port":-80})", 4747, 500, TxLogLevel::Error, "port = -80 is not"},
    {"PortAboveTheRange", R"({"port":65536})", 4747, 500, TxLogLevel::Error, "port = 65536 is"},
    {"LowestPort", R"({"port":1})", 1, 500, TxLogLevel::Error, ""},
    {"HighestPort", R"({"port":65535})", 65535, 500, TxLogLevel::Error, ""},
    {"NegativePollMS", R"({"PollMS":-1})", 4747, 500, TxLogLevel::Warning,
     "PollMS = -1 is negative"},
    {"MostNegativePollMS", R"({"PollMS":-2147483648})", 4747, 500, TxLogLevel::Warning,
     "PollMS = -2147483648 is negative"},
    {"PollMSZeroPollsOnce", R"({"PollMS":0})", 4747, 0, TxLogLevel::Warning, ""},
    {"GoodValues", R"({"PollMS":1500,"port":8080})", 8080, 1500, TxLogLevel::Warning, ""},
};

class SettingsFiles : public DeviceStartup, public ::testing::WithParamInterface<FileCase> {};

TEST_P(SettingsFiles, UnusableValuesAreRefusedWhenRead) {
    const FileCase& c = GetParam();
    LogCapture capture;
    StartFrom(c.json);
    EXPECT_EQ(CFG->port(), c.port);
    EXPECT_EQ(CFG->PollMS(), c.pollMS);
    // A non-empty start must match exactly one record. An empty one must match none, so an
    // accepted value logs nothing at that level.
    EXPECT_EQ(capture.find("tKQZCFG", c.level, c.record).size(), *c.record ? 1u : 0u);
    // The poller made from these settings pauses as they say.
    tKQZ* poller = kq::device::createKQZ();
    EXPECT_EQ(poller->WaitMS(), c.pollMS);
    EXPECT_EQ(poller->GR()->URL(), "http://127.0.0.1:" + QString::number(c.port) + "/");
    EXPECT_TRUE(kq::device::freeKQZ());
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsFiles, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A host in the file that would make another URL is refused as a bad port is; a bare IPv6
// address is put in brackets.
struct FileHostCase {
    const char* name;
    const char* json;
    const char* url;     // the poller's base URL
    const char* record;  // the start of the error record; empty: none
};

const FileHostCase kFileHosts[] = {
    {"Name", R"({"host":"kqz.lan"})", "http://kqz.lan:4747/", ""},
    {"BareIpv6", R"({"host":"::1"})", "http://[::1]:4747/", ""},
    {"WithPort", R"({"host":"10.0.0.9:80"})", "http://127.0.0.1:4747/",
     "host = \"10.0.0.9:80\" is not a host: it holds a port"},
    {"WithPath", R"({"host":"10.0.0.9/x#","port":8080})", "http://127.0.0.1:8080/",
     "host = \"10.0.0.9/x#\" is not a host: it holds a path"},
    {"Empty", R"({"host":""})", "http://127.0.0.1:4747/", "host = \"\" is empty"},
};

class SettingsFileHosts : public DeviceStartup,
                          public ::testing::WithParamInterface<FileHostCase> {};

TEST_P(SettingsFileHosts, AHostThatNamesNoHostIsRefusedWhenRead) {
    const FileHostCase& c = GetParam();
    LogCapture capture;
    StartFrom(c.json);
    EXPECT_EQ(CFG->BaseURL(), c.url);
    // Every refusal here is logged at Error.
    EXPECT_EQ(capture.find("tKQZCFG", TxLogLevel::Error, c.record).size(), *c.record ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsFileHosts, ::testing::ValuesIn(kFileHosts),
                         [](const auto& info) { return std::string(info.param.name); });

// What the settings window's OK hands over: every setting at once.
TEST(tKQZCFG, AssignTakesEverySetting) {
    tKQZCFG from;
    from.sethost("[::1]");
    from.setport(8080);
    from.setname("bench");
    from.setEnablePolling(false);
    from.setPollMS(3000);
    tKQZCFG to;
    to.assign(from);
    EXPECT_EQ(xj(&to, true), xj(&from, true));
    to.assign(to);
    EXPECT_EQ(to.BaseURL(), "http://[::1]:8080/");
}

// createKQZ publishes the poller as KQZ, unstarted and reading CFG itself. A second call frees the
// first, and freeKQZ clears KQZ.
TEST_F(DeviceStartup, ThePollerFollowsCFG) {
    kq::device::startDeviceSettings();
    CFG->setPollMS(3000);
    tKQZ* poller = kq::device::createKQZ();
    ASSERT_EQ(poller, KQZ);
    EXPECT_FALSE(poller->started());
    EXPECT_EQ(poller->WaitMS(), 3000);
    EXPECT_EQ(&poller->settings(), CFG);
    tKQZ* second = kq::device::createKQZ();  // frees the first
    EXPECT_EQ(KQZ, second);
    EXPECT_TRUE(kq::device::freeKQZ());
    EXPECT_EQ(KQZ, nullptr);
}

// The main window and the inspector read the poller through its published properties.
TEST(DeviceClasses, PublishThePollersStateWithItsKinds) {
    const kq::refl::ClassProperties& props = kq::refl::propertiesOf(tKQZ::staticMetaObject);
    const std::pair<const char*, kq::refl::PropertyKind> expected[] = {
        {"Device", kq::refl::PropertyKind::Class},   {"Error", kq::refl::PropertyKind::String},
        {"units", kq::refl::PropertyKind::List},     {"LastState", kq::refl::PropertyKind::String},
        {"WaitMS", kq::refl::PropertyKind::Integer},
    };
    for (const auto& [name, kind] : expected) {
        const kq::refl::Property* p = props.findPublished(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->kind(), kind) << name;
    }
    const kq::refl::ClassProperties& unit = kq::refl::propertiesOf(tKQZUnit::staticMetaObject);
    ASSERT_EQ(unit.published().size(), 2u);
    EXPECT_EQ(unit.published()[0]->name(), "idx");
    EXPECT_EQ(unit.published()[1]->name(), "PC");
}

// After registerDeviceClasses each name creates an object whose class name is that name; a failure
// shows the registry's message.
TEST(DeviceClasses, AreRegisteredByName) {
    kq::device::registerDeviceClasses();
    for (const char* name : {"tKQZCFG", "tKQZDevice", "tKQZUnit", "THttpRequest"}) {
        const kq::refl::CreateResult made = kq::refl::classRegistry().create(name);
        ASSERT_TRUE(made) << made.message;
        EXPECT_STREQ(made.object->metaObject()->className(), name);
    }
}

}  // namespace
