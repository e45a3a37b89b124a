// The logging configuration file "zorv/zorv.json": one table of file variants read into a fresh
// store, then the entries, the kept errors and the global switch.
#include "xlib/jserial/log_config_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "xlib/settings/exe_folder.h"
#include "zorv/client/tlogcfg.h"

namespace {

namespace fs = std::filesystem;

// Expected day count for both date-time strings of the date-time row; the one with an offset must
// come out as the same instant as the plain one.
constexpr double kLeapNoon = 45351.5;  // 2024-02-29 12:00

// What the test compares for each class entry: its enable flag and its MaxErrors.
struct Entry {
    bool enable;
    int maxErrors;
    bool operator==(const Entry&) const = default;
};

// One row of the table: the file's text, and what the store must hold and log after loading it.
// The defaults describe a store left untouched apart from loaded.
struct FileCase {
    const char* name;
    std::optional<std::string> text;  // nothing: no file
    bool loaded;
    bool enabled = true;  // the global switch afterwards
    bool keepErrors = false;
    int maxErrors = 5;
    std::map<std::string, Entry> entries = {};  // key -> the stored entry
    std::string error = {};                     // the record logged at error level, if any
    // Extra checks on the store for rows whose effects the common fields cannot express.
    std::function<void(const tLogCFG&)> more = {};
};

// Prints a row by its name when gtest shows a failing parameter.
void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.name;
}

class LogConfigFile : public ::testing::TestWithParam<FileCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The loader finds the file under the executable folder, so that folder points at a fresh
        // temporary folder for each test.
        kq::settings::setExecutableFolder(dir_.path());
    }
    void TearDown() override {
        kq::settings::setExecutableFolder({});
        kq::log::logConfig().setEnabled(true);  // the global switch is the process's
    }
    std::string file() const {
        return (fs::path(dir_.path().toStdString()) / "zorv" / "zorv.json").string();
    }

    // QTemporaryDir removes the folder and its files when the test object goes away.
    QTemporaryDir dir_;
};

// Keeps only the keys that have an entry, so a missing entry shows as an absent key instead of a
// default one.
std::map<std::string, Entry> EntriesOf(tLogCFG& store, const std::vector<std::string>& keys) {
    std::map<std::string, Entry> out;
    for (const auto& key : keys)
        if (tLogClassCFG* e = store.FindEntry(key)) out[key] = {e->enable(), e->MaxErrors()};
    return out;
}

TEST_P(LogConfigFile, Reads) {
    const FileCase& c = GetParam();
    LogCapture capture;
    if (c.text) {
        fs::create_directories(fs::path(file()).parent_path());
        std::ofstream(file(), std::ios::binary) << *c.text;
    }
    tLogCFG store;
    kq::jserial::loadLogConfigFile(store);
    // The zorv folder exists after the load even in the row where no file was written.
    EXPECT_TRUE(fs::is_directory(fs::path(file()).parent_path()));
    EXPECT_EQ(store.fn(), file());
    EXPECT_EQ(store.loaded(), c.loaded);
    EXPECT_EQ(store.Enabled(), c.enabled);
    // The store's switch is mirrored by the process-wide zorvDisabled flag.
    EXPECT_EQ(kq::log::zorvDisabled(), !c.enabled);
    EXPECT_EQ(store.KeepErrors(), c.keepErrors);
    EXPECT_EQ(store.MaxErrors(), c.maxErrors);
    // An entry under any of these keys that a row does not list makes the maps differ.
    EXPECT_EQ(EntriesOf(store, {"tKQZ", "TMF", "A", "B", "X", "Y", "Z", "Classes"}), c.entries);
    // "FILE" in the expected text stands for the file's path, "LOAD " for the store's prefix.
    std::string expected = c.error;
    if (expected.starts_with("LOAD ")) expected = "Load " + file() + " = " + expected.substr(5);
    if (const auto at = expected.find("FILE"); at != std::string::npos)
        expected.replace(at, 4, file());
    std::vector<std::string> errors;
    for (const auto& r : capture.records())
        if (r.level == 3) errors.push_back(r.text);
    EXPECT_EQ(errors,
              expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
    if (c.more) c.more(store);
    // A second load does not read the file again.
    EXPECT_EQ(store.Load([](tLogCFG&, const std::string&) { FAIL() << "read twice"; }), c.loaded);
}

// A string that never closes, full of escaped quotes, of about `kb` kilobytes.
std::string UnclosedQuotes(std::size_t kb) {
    // The text opens a class's OwnerClass string that never closes, and each appended piece adds a
    // backslash, a quote and a space. After the 27-byte opening, 40 kB takes about (40960 − 27) /
    // 3 ≈ 13,640 pieces.
    std::string text = R"({"classes":[{"OwnerClass":")";
    while (text.size() < kb * 1024) text += "\\\" ";
    return text;
}

// Rows cover a missing file, empty or blank text, scalar members and their case rules, both shapes
// of the class list, value conversions, member order on failure, and malformed or very large text.
// An empty file still counts as loaded, though it logs an error.
const std::vector<FileCase> kCases = {
    {.name = "no file", .text = std::nullopt, .loaded = false},
    {.name = "an empty file", .text = "", .loaded = true, .error = "Could not load = FILE"},
    {.name = "line breaks only",
     .text = "\r\n\r\n",
     .loaded = true,
     .error = "Could not load = FILE"},
    {.name = "Enabled false silences everything",
     .text = R"({"Enabled": false})",
     .loaded = true,
     .enabled = false},
    {.name = "scalar names ignore case",
     .text =
         "{\r\n\t\"enabled\" : false,\r\n\t\"KEEPERRORS\" : true,\r\n\t\"maxerrors\" : 3\r\n}\r\n",
     .loaded = true,
     .enabled = false,
     .keepErrors = true,
     .maxErrors = 3},
    {.name = "the first of two members wins",
     .text = R"({"MaxErrors":2,"maxErrors":9})",
     .loaded = true,
     .maxErrors = 2},
    {.name = "classes by its exact name only",
     .text = R"({"Classes":[{"OwnerClass":"tKQZ","enable":false}]})",
     .loaded = true},
    {.name = "classes",
     .text =
         R"({"classes":[{"OwnerClass":"tKQZ","enable":false,"MaxErrors":2},{"OwnerClass":"TMF"}]})",
     .loaded = true,
     .entries = {{"tKQZ", {false, 2}}, {"TMF", {true, 0}}},
     .more =
         [](const tLogCFG& s) {
             // The two array items become two stored entries, neither auto-created, and each keeps
             // a lower-case copy of its owner class name.
             ASSERT_EQ(s.classes()->count(), 2);
             EXPECT_FALSE(s.classes()->at(0)->AutoCreated());
             EXPECT_EQ(s.classes()->at(1)->OwnerClassLC(), "tmf");
         }},
    {.name = "classes as an object holding List",
     .text = R"({"classes":{"List":[{"OwnerClass":"A","enable":false}]}})",
     .loaded = true,
     .entries = {{"A", {false, 0}}}},
    {.name = "empty items are skipped",
     .text = R"({"classes":[{},1,null,"x",{"OwnerClass":"B","enable":"false"}]})",
     .loaded = true,
     .entries = {{"B", {false, 0}}},
     .more = [](const tLogCFG& s) { EXPECT_EQ(s.classes()->count(), 5); }},
    {.name = "an empty array changes nothing",
     .text = R"({"classes":[],"MaxErrors":1})",
     .loaded = true,
     .maxErrors = 1},
    {.name = "Boolean, integer and date-time forms",
     .text =
         R"({"KeepErrors":"True","MaxErrors":"7","ErrorCount":2,"LastError":"2024-02-29T13:00:00+01:00","LastReset":null,)"
         R"("classes":[{"OwnerClass":"X","enable":0,"MaxErrors":"1","LastReset":"2024-02-29T12:00"}]})",
     .loaded = true,
     .keepErrors = true,
     .maxErrors = 7,
     .entries = {{"X", {false, 1}}},
     .more =
         [](const tLogCFG& s) {
             // The offset form in LastError and the plain form in the element's LastReset give the
             // same day count, while a null LastReset leaves the store's earlier nonzero value.
             EXPECT_EQ(s.ErrorCount(), 2);
             EXPECT_NEAR(s.LastError().days, kLeapNoon, 1e-9);
             EXPECT_NE(s.LastReset().days, 0);  // null leaves it
             EXPECT_NEAR(s.classes()->at(0)->LastReset().days, kLeapNoon, 1e-9);
         }},
    {.name = "the later of two entries wins",
     .text = R"({"classes":[{"OwnerClass":"X","enable":false},{"OwnerClass":"X","MaxErrors":4}]})",
     .loaded = true,
     .entries = {{"X", {true, 4}}}},
    {.name = "read-only and dropped members",
     .text = R"({"loaded":false,"server":"s","profile":"p","WatchesEnabled":true,"port":9,)"
             R"("classes":[{"OwnerClass":"Y","AutoCreated":true,"OwnerClassLC":"q"}]})",
     .loaded = true,
     .entries = {{"Y", {true, 0}}},
     .more =
         [](const tLogCFG& s) {
             // AutoCreated and OwnerClassLC in the file are ignored, so the lower-case name comes
             // from OwnerClass; port stays zero though the file gives 9.
             EXPECT_FALSE(s.classes()->at(0)->AutoCreated());
             EXPECT_EQ(s.classes()->at(0)->OwnerClassLC(), "y");
             EXPECT_EQ(s.port(), 0);
         }},
    // Members are read in declaration order (Enabled before classes before KeepErrors): the
    // failure's record is silenced by the Enabled read before it.
    {.name = "a failure stops the read, earlier members kept",
     .text = R"({"KeepErrors":true,"Enabled":false,"classes":"x","MaxErrors":1})",
     .loaded = false,
     .enabled = false},
    {.name = "a list value that is no array",
     .text = R"({"classes":{"Other":[]},"KeepErrors":true})",
     .loaded = false,
     .error = "LOAD Deserialize error for object \"tLogCFG\" : Not valid value for \"List\" List"},
    {.name = "an integer that is no integer",
     .text = R"({"Enabled":true,"MaxErrors":"many"})",
     .loaded = false,
     .error = "LOAD Deserialize error for object \"tLogCFG\" : Deserialize error type "
              "\"tLogCFG.Integer\" : 'many' is not a valid integer value"},
    {.name = "a dropped member still converts",
     .text = R"({"port":"x","KeepErrors":true})",
     .loaded = false,
     .error = "LOAD Deserialize error for object \"tLogCFG\" : Deserialize error type "
              "\"tLogCFG.Integer\" : 'x' is not a valid integer value"},
    {.name = "a malformed date-time",
     .text = R"({"LastError":"yesterday"})",
     .loaded = false,
     .error = "LOAD Deserialize error for object \"tLogCFG\" : Deserialize error type "
              "\"tLogCFG.TDateTime\" : \"yesterday\" is not a valid ISO 8601 date-time"},
    {.name = "a wrong Boolean inside an element",
     .text = R"({"classes":[{"OwnerClass":"Z","enable":"yes"}],"MaxErrors":1})",
     .loaded = false,
     .error = "LOAD Deserialize error for object \"tLogCFG\" : Deserialize error class "
              "\"tLogClassCFG\" : Deserialize error for object \"tLogClassCFG\" : Deserialize "
              "error type \"tLogClassCFG.Boolean\" : 'yes' is not a valid boolean value"},
    {.name = "malformed text",
     .text = R"({"Enabled":false)",
     .loaded = false,
     .error = "LOAD Not a valid Json"},
    {.name = "a number at the top",
     .text = "47",
     .loaded = false,
     .error = "LOAD Not a valid Json"},
    {.name = "numbers apart are not joined",
     .text = R"({"MaxErrors":4 7})",
     .loaded = false,
     .error = "LOAD Not a valid Json"},
    {.name = "an unclosed string of escaped quotes, 40 KB",
     .text = UnclosedQuotes(40),
     .loaded = false,
     .error = "LOAD Not a valid Json"},
    {.name = "the same, 80 KB",
     .text = UnclosedQuotes(80),
     .loaded = false,
     .error = "LOAD Not a valid Json"},
    {.name = "the same, 160 KB",
     .text = UnclosedQuotes(160),
     .loaded = false,
     .error = "LOAD Not a valid Json"},
    {.name = "a string of half a million characters",
     .text = R"({"MaxErrors":3,"Note":")" + std::string(500000, 'x') + R"("})",
     .loaded = true,
     .maxErrors = 3},
};

// Each row runs as its own Reads test.
INSTANTIATE_TEST_SUITE_P(Variants, LogConfigFile, ::testing::ValuesIn(kCases));

}  // namespace
