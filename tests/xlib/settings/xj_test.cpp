/*
 * Checks how settings objects become one-line JSON text and back, both through their own Save and
 * Load on files in the test folder and through the free functions xj and xjtoObject.
 * SettingsFileTest builds on the folder fixture and registers tFileRecord before each test. Its
 * tests inspect both the bytes written and the error records left in capture. Reading is checked
 * for inputs it must tolerate, for wrong value kinds that are skipped and logged, and for
 * malformed text that makes it answer false. Further tests cover nested objects, owning lists and
 * the per-object cache that xJson keeps.
 */
#include "xlib/settings/xj.h"

#include <gtest/gtest.h>

#include <QFile>
#include <string>

#include "platform/reflection/class_registry.h"
#include "tests/xlib/settings/settings_fixtures.h"
#include "tests/xlib/settings/settings_folder.h"
#include "xlib/settings/txjson_cache.h"

namespace {

// Answers "<missing>" when the file cannot be opened, so a missing file fails every comparison
// against real content instead of passing silently.
std::string readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
}

// Truncates so no tail of an earlier, longer file survives. A failed open ends only this helper,
// not the calling test, though gtest still records the failure.
void writeAll(const QString& path, const std::string& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

constexpr const char* kGoldenSwitchSettings =
    R"({"AOG":"","EnablePolling":true,"host":"127.0.0.1","name":"","PollMS":500,"port":4747})";

class SettingsFileTest : public SettingsFolderTest {
protected:
    // The update tests read Files lists of tFileRecord, so the class is registered before every
    // test; NestedObjectAndOwningListRoundTrip has no fixture and does the same itself.
    void SetUp() override {
        SettingsFolderTest::SetUp();
        kq::refl::classRegistry().add<tFileRecord>();
    }
};

// The exact golden bytes prove Save writes one line with no byte order mark. The second object
// puts a quote, a backslash and two bytes above 127 into name, yet the file must still be one
// pure-ASCII line, so all of them are written escaped and Load must give back the same bytes.
TEST_F(SettingsFileTest, SaveWritesTheGoldenLineAndLoadReadsItBack) {
    tSwitchCFG cfg;
    ASSERT_TRUE(cfg.Save());
    EXPECT_EQ(readAll(cfg.getfn()), kGoldenSwitchSettings);  // no BOM, no line end

    tSwitchCFG changed;
    changed.host = "10.0.0.9";
    changed.name = "desk \"switch\" \\ caf\xC3\xA9";
    changed.PollMS = 2000;
    changed.EnablePolling = false;
    ASSERT_TRUE(changed.Save());
    const std::string text = readAll(changed.getfn());
    EXPECT_EQ(text.find_first_of("\n\r"), std::string::npos);
    for (const char c : text)
        EXPECT_LT(static_cast<unsigned char>(c), 128) << "the file is plain ASCII";

    tSwitchCFG loaded;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.host, "10.0.0.9");
    EXPECT_EQ(loaded.name, changed.name);
    EXPECT_EQ(loaded.PollMS, 2000);
    EXPECT_FALSE(loaded.EnablePolling);
    EXPECT_EQ(loaded.port, 4747);
    // AOG is written but not read back, as the readOnlyMemberIgnored case below also shows.
    EXPECT_EQ(loaded.AOG(), "");
}

// Save of tSelfHeld fails here; the earlier file must stay byte for byte, and exactly one Error
// record starting "AO.Save = " must go to that class's logger.
TEST_F(SettingsFileTest, FailedWriteKeepsTheOldFile) {
    tSelfHeld held;
    writeAll(held.getfn(), "{\"AOG\":\"\"}");
    EXPECT_FALSE(held.Save());
    EXPECT_EQ(readAll(held.getfn()), "{\"AOG\":\"\"}");
    EXPECT_EQ(capture.find("tSelfHeld", TxLogLevel::Error, "AO.Save = ").size(), 1u);
}

// Defaults match a fresh tSwitchCFG, so each case lists only its file and the members up to the
// last one it changes, in the order host, port, PollMS, EnablePolling, name_. name_ is the
// expected name member; name is the case label.
struct Tolerance {
    const char* name;
    std::string file;
    std::string host = "127.0.0.1";
    int port = 4747;
    int PollMS = 500;
    bool EnablePolling = true;
    QString name_ = "";
};

TEST_F(SettingsFileTest, LoadToleratesWhatHandsAndOlderVersionsWrite) {
    // In laterDuplicateWins, "port" and "PORT" name the same member, so the later 2 replaces 1.
    // The UTF-16 case passes its length, 22, because its zero bytes would end a plain C string: 2
    // bytes of mark plus 10 characters of two bytes each.
    const Tolerance cases[] = {
        {"namesInAnyCase", R"({"HOST":"abc","pollms":250,"enablePOLLING":false})", "abc", 4747, 250,
         false},
        {"numbersAsText", R"({"port":"8080","PollMS":"1000"})", "127.0.0.1", 8080, 1000},
        {"numberForText", R"({"host":12})", "12"},
        {"unknownMembers", R"({"port":"8080","HOST":"abc","extra":[1,{"a":[]}],"x":null})", "abc",
         8080},
        {"laterDuplicateWins", R"({"port":1,"PORT":2})", "127.0.0.1", 2},
        {"missingMembersKeepDefaults", R"({})"},
        {"olderFileWithoutNewMember", R"({"AOG":"","host":"h","port":1})", "h", 1},
        {"utf8ByteOrderMark", "\xEF\xBB\xBF{\"port\":9}", "127.0.0.1", 9},
        {"utf16ByteOrderMark",
         std::string("\xFF\xFE{\0\"\0p\0o\0r\0t\0\"\0:\0"
                     "7\0}\0",
                     22),
         "127.0.0.1", 7},
        {"readOnlyMemberIgnored", R"({"AOG":"set by hand","port":3})", "127.0.0.1", 3},
        {"keywordsInAnyCase", R"({"EnablePolling":FALSE})", "127.0.0.1", 4747, 500, false},
        {"classTypeMemberIgnored", R"({"$type":"tKQZCFG","port":5})", "127.0.0.1", 5},
        {"nullLeavesUnchanged", R"({"port":null,"name":"n"})", "127.0.0.1", 4747, 500, true, "n"},
        {"membersInAnyOrder", R"({"port":2,"name":"z","host":"a"})", "a", 2, 500, true, "z"},
        {"blanksAndLineEndAfterTheObject", "{\"port\":6} \t\r\n", "127.0.0.1", 6},
    };
    for (const auto& c : cases) {
        tSwitchCFG cfg;
        writeAll(cfg.getfn(), c.file);
        EXPECT_TRUE(cfg.Load()) << c.name;
        EXPECT_EQ(cfg.host, c.host) << c.name;
        EXPECT_EQ(cfg.port, c.port) << c.name;
        EXPECT_EQ(cfg.PollMS, c.PollMS) << c.name;
        EXPECT_EQ(cfg.EnablePolling, c.EnablePolling) << c.name;
        EXPECT_EQ(cfg.name, c.name_) << c.name;
        EXPECT_EQ(cfg.AOG(), "") << c.name;
    }
    // None of the tolerated inputs may leave an Error record for tSwitchCFG.
    EXPECT_TRUE(capture.find("tSwitchCFG", TxLogLevel::Error, "").empty());
}

// Each file holds one value that cannot fit its member, followed by port 1. Load still answers
// true, the bad member keeps its default, port is read, and exactly one record gives the path from
// root, the value as written and the target type. 2147483648 is one above the int maximum and
// -2147483649 one below the minimum, and the path keeps the file's spelling, pollms. Text over 100
// characters is cut to 100 plus three dots, and an object or array is shown by its first character
// only.
TEST_F(SettingsFileTest, ValueOfTheWrongKindIsSkippedAndRecordedWithItsPathAndText) {
    struct WrongKind {
        const char* name;
        std::string file;  // the wrong value, then a good one that must still be read
        std::string record;
    };
    const WrongKind cases[] = {
        {"textForBoolean", R"({"EnablePolling":"yes","port":1})",
         R"(root.EnablePolling: "yes" does not fit bool ()"},
        {"quotedKeywordForBoolean", R"({"EnablePolling":"true","port":1})",
         R"(root.EnablePolling: "true" does not fit bool ()"},
        {"numberForBoolean", R"({"EnablePolling":1,"port":1})",
         "root.EnablePolling: 1 does not fit bool ("},
        {"textForInteger", R"({"PollMS":"fast","port":1})",
         R"(root.PollMS: "fast" does not fit int ()"},
        {"fractionForInteger", R"({"PollMS":500.5,"port":1})",
         "root.PollMS: 500.5 does not fit int ("},
        {"integerOutOfRange", R"({"PollMS":2147483648,"port":1})",
         "root.PollMS: 2147483648 does not fit int ("},
        {"nameSpelledInOtherCase", R"({"pollms":-2147483649,"port":1})",
         "root.pollms: -2147483649 does not fit int ("},
        {"objectForText", R"({"host":{"a":[1]},"port":1})",
         "root.host: { does not fit std::string ("},
        {"arrayForInteger", R"({"PollMS":[500],"port":1})", "root.PollMS: [ does not fit int ("},
        {"longTextIsCut", R"({"PollMS":")" + std::string(150, '9') + R"(x","port":1})",
         R"(root.PollMS: ")" + std::string(100, '9') + R"(..." does not fit int ()"},
    };
    for (const auto& c : cases) {
        // Cleared for each case so that the count of one record belongs to this case alone.
        capture.clear();
        tSwitchCFG cfg;
        writeAll(cfg.getfn(), c.file);
        EXPECT_TRUE(cfg.Load()) << c.name;
        EXPECT_EQ(cfg.port, 1) << c.name;  // reading went on after the wrong value
        EXPECT_EQ(cfg.PollMS, 500) << c.name;
        EXPECT_TRUE(cfg.EnablePolling) << c.name;
        EXPECT_EQ(cfg.host, "127.0.0.1") << c.name;
        const auto errors = capture.find("tSwitchCFG", TxLogLevel::Error, "");
        ASSERT_EQ(errors.size(), 1u) << c.name;
        // rfind at position 0 is a starts-with test, so the text after the opening bracket is not
        // compared.
        EXPECT_EQ(errors[0].text.rfind("Value not read = " + c.record, 0), 0u)
            << c.name << ": " << errors[0].text;
    }

    // A nested object and a list item: the path leads to the member; the record goes to the
    // logger of the object that was loaded.
    capture.clear();
    // Inside nested objects the path adds each member name, and the first list item is called
    // Item1, counting from one. Released 1.5 fits TDateTime and is read, while Major is skipped.
    tUpdateCFG update;
    writeAll(update.getfn(),
             R"({"Version":{"Major":"x","Released":1.5},"Files":[{"Size":"big","Path":"p"}]})");
    EXPECT_TRUE(update.Load());
    // 1 is the value Major already held; the skipped "x" did not change it.
    EXPECT_EQ(update.Version()->Major, 1);
    EXPECT_EQ(update.Version()->Released, TDateTime(1.5));
    ASSERT_EQ(update.Files()->count(), 1);
    EXPECT_EQ(update.Files()->at(0)->Path, "p");
    const auto errors = capture.find("tUpdateCFG", TxLogLevel::Error, "Value not read = ");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].text.find(R"(root.Version.Major: "x" does not fit int ()"),
              std::string::npos)
        << errors[0].text;
    EXPECT_NE(errors[1].text.find(R"(root.Files.Item1.Size: "big" does not fit qlonglong ()"),
              std::string::npos)
        << errors[1].text;
}

// Malformed text makes Load answer false with one record starting "AO.Load = ", but members read
// before the fault stay set. Host is abc wherever it came before the fault, including text after a
// complete object. An empty file, a top-level array or a missing colon leaves host at its default,
// and port is never set because no file reaches it before the fault.
TEST_F(SettingsFileTest, MalformedFileAnswersFalseAndKeepsWhatWasReadBefore) {
    struct Malformed {
        const char* name;
        std::string file;
        std::string host;  // what the object holds afterwards
    };
    const Malformed cases[] = {
        {"truncatedAfterName", R"({"host":"abc","port":)", "abc"},
        {"unterminatedObject", R"({"host":"abc")", "abc"},
        {"emptyFile", "", "127.0.0.1"},
        {"arrayAtTop", R"([{"host":"abc"}])", "127.0.0.1"},
        {"notJson", "host=abc", "127.0.0.1"},
        {"missingColon", R"({"host" "abc"})", "127.0.0.1"},
        {"textAfterTheObject", R"({"host":"abc"}xyz)", "abc"},
        {"secondObject", R"({"host":"abc"}{"port":1})", "abc"},
        {"strayBracketAfterTheObject", "{\"host\":\"abc\"}\n}", "abc"},
    };
    for (const auto& c : cases) {
        capture.clear();
        tSwitchCFG cfg;
        writeAll(cfg.getfn(), c.file);
        EXPECT_FALSE(cfg.Load()) << c.name;
        EXPECT_EQ(cfg.host, c.host) << c.name;
        EXPECT_EQ(cfg.port, 4747) << c.name;
        EXPECT_EQ(capture.find("tSwitchCFG", TxLogLevel::Error, "AO.Load = ").size(), 1u) << c.name;
    }
}

// The second argument true leaves out "$type", as WritingKeepsOneItemPerObject shows. TDateTime is
// written as a plain number, and every list item carries its own AOG.
TEST(XjTest, NestedObjectAndOwningListRoundTrip) {
    kq::refl::classRegistry().add<tFileRecord>();
    tUpdateCFG source;
    source.Channel = "beta";
    source.LastCheck = TDateTime(45123.25);
    source.Version()->Major = 3;
    source.Version()->Released = TDateTime(45100.75);
    source.Files()->add()->Path = "a/b.txt";
    source.Files()->at(0)->Size = 10;
    source.Files()->add()->Path = "c";

    const std::string json = xj(&source, true);
    EXPECT_EQ(json, R"({"AOG":"","Channel":"beta","Files":[{"AOG":"","Path":"a/b.txt","Size":10},)"
                    R"({"AOG":"","Path":"c","Size":-1}],"LastCheck":45123.25,)"
                    R"("Version":{"AOG":"","Major":3,"Released":45100.75}})");

    // target starts with a stale list item and its own Version object. The load replaces the list
    // items, leaving a count of 2, but fills the existing Version instead of making a new one.
    tUpdateCFG target;
    target.Files()->add()->Path = "stale";
    tVersionInfo* version = target.Version();
    ASSERT_TRUE(xjtoObject(json, &target, true));
    EXPECT_EQ(target.Channel, "beta");
    EXPECT_EQ(target.LastCheck, TDateTime(45123.25));
    EXPECT_EQ(target.Version(), version);  // filled in place
    EXPECT_EQ(version->Major, 3);
    EXPECT_EQ(version->Released, TDateTime(45100.75));
    ASSERT_EQ(target.Files()->count(), 2);
    EXPECT_EQ(target.Files()->at(0)->Path, "a/b.txt");
    EXPECT_EQ(target.Files()->at(0)->Size, 10);
    EXPECT_EQ(target.Files()->at(1)->Path, "c");
    EXPECT_EQ(target.Files()->at(1)->Size, -1);

    // Items are made by their class's constructor: a member missing in the text keeps its default.
    ASSERT_TRUE(xjtoObject(R"({"Files":[{"Path":"x"}]})", &target, true));
    // Only Files is in the text, so the list becomes one item, while Channel, which is absent,
    // keeps beta.
    ASSERT_EQ(target.Files()->count(), 1);
    EXPECT_EQ(target.Files()->at(0)->Size, -1);
    EXPECT_EQ(target.Channel, "beta");
}

TEST(XjTest, FailedReadsAreReported) {
    tSwitchCFG cfg;
    std::string error;
    // The optional fourth argument receives the reason for a false answer.
    EXPECT_FALSE(xjtoObject("", &cfg, true, &error));
    EXPECT_EQ(error, "no json");
    EXPECT_FALSE(xjtoObject(R"({"port":1,"host":)", &cfg, true, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(cfg.port, 1);  // read before the fault
    EXPECT_FALSE(xjtoObject("{}xyz", &cfg, true, &error));
    EXPECT_EQ(error, "Multiple root values not allowed");
    EXPECT_FALSE(xjtoObject(R"({"port":5} {})", &cfg, true, &error));
    EXPECT_EQ(cfg.port, 5);  // the whole object was read; what follows it is the fault
    // Resets port to 1 so the refused read below can be seen to leave it alone.
    ASSERT_TRUE(xjtoObject(R"({"port":1})", &cfg, true));

    // With the class-type member asked for, a text without it is refused.
    EXPECT_FALSE(xjtoObject(R"({"port":2})", &cfg, false, &error));
    EXPECT_EQ(error, R"("$type" property not found in Object descriptor.)");
    // The refusal applied nothing from the text, so port is still 1.
    EXPECT_EQ(cfg.port, 1);
    EXPECT_TRUE(xjtoObject(R"({"$type":"tSwitchCFG","port":2})", &cfg, false));
    EXPECT_EQ(cfg.port, 2);
}

TEST(XjTest, WritingKeepsOneItemPerObject) {
    // xj returns an empty string for null and "{}" for a plain QObject. Its second argument
    // decides whether "$type" leads the text.
    EXPECT_EQ(xj(nullptr, true), "");
    QObject plain;
    EXPECT_EQ(xj(&plain, true), "{}");

    tSwitchCFG cfg;
    EXPECT_EQ(xj(&cfg, false).rfind(R"({"$type":"tSwitchCFG","AOG":"")", 0), 0u);
    EXPECT_EQ(xj(&cfg, true), kGoldenSwitchSettings);  // the switch is per call
    // xJson keeps one tXJOps per object. Two calls leave one item, holding the last text, the
    // class name and the six members seen in the golden line.
    const tXJOps& ops = xJson().GetOps(cfg);
    ASSERT_EQ(ops.Items().size(), 1u);
    const tXJItem& item = *ops.Items()[0];
    EXPECT_EQ(item.name, "1");  // the count of items before the second call
    EXPECT_EQ(item.json, kGoldenSwitchSettings);
    EXPECT_EQ(item.classname, "tSwitchCFG");
    EXPECT_EQ(item.proplist.size(), 6u);
    EXPECT_EQ(ops.PropList.size(), 6);

    // MetaJson is not const, hence the cast. Its output names the class but carries neither the
    // text itself nor the parse log, while niceJson puts each member on its own line indented by
    // two spaces.
    const std::string meta = const_cast<tXJItem&>(item).MetaJson();
    EXPECT_NE(meta.find(R"("classname":"tSwitchCFG")"), std::string::npos);
    EXPECT_EQ(meta.find(R"("json")"), std::string::npos);
    EXPECT_EQ(meta.find(R"("ParseLog")"), std::string::npos);
    EXPECT_EQ(item.niceJson().rfind("{\n  \"AOG\": \"\",\n", 0), 0u);
}

}  // namespace
