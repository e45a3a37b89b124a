/*
 * Tests TAO's own file handling while the executable folder points at a fresh temporary folder. It
 * covers the default file name, Load and Save answers and their log records for missing, non-file
 * and read-only files, and how a save clears temporaries left by dead processes. It also covers
 * how settingsTextToUtf8 decodes file bytes by their byte order mark, and how TXjSON keeps one
 * tXJOps per live object and per class.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <string>

#include "tests/xlib/settings/settings_fixtures.h"
#include "tests/xlib/settings/settings_folder.h"
#include "xlib/settings/settings_text.h"
#include "xlib/settings/txjson_cache.h"

namespace {

using TaoFileTest = SettingsFolderTest;

// getfn builds CFG/(ClassName).json and makes the CFG folder as it does. setAOName replaces the
// base name, without the parentheses, and setFn replaces the whole path.
TEST_F(TaoFileTest, DefaultFileIsBesideTheExecutableAndKeepsTheClassNameCase) {
    tSwitchCFG cfg;
    EXPECT_FALSE(QFileInfo::exists(cfgFolder()));
    EXPECT_EQ(cfg.getfn(), cfgFolder() + "/(tSwitchCFG).json");
    EXPECT_TRUE(QFileInfo(cfgFolder()).isDir());  // made by getfn

    EXPECT_EQ(cfg.GetAOName(), "(tSwitchCFG)");
    // With no info set, GetInfo answers "()".
    EXPECT_EQ(cfg.GetInfo(), "()");
    cfg.setAOName("Switch");
    cfg.setInfo("switch settings");
    EXPECT_EQ(cfg.getfn(), cfgFolder() + "/Switch.json");
    EXPECT_EQ(cfg.GetInfo(), "switch settings");
    cfg.setFn(dir.path() + "/elsewhere.json");
    EXPECT_EQ(cfg.getfn(), dir.path() + "/elsewhere.json");

    cfg.SetAOGS("g");
    EXPECT_EQ(cfg.AOG(), "g");
}

TEST_F(TaoFileTest, MissingFileAnswersFalseKeepsDefaultsAndMakesTheFolder) {
    tSwitchCFG cfg;
    cfg.PollMS = 900;
    // A missing file answers false, keeps the values and logs one FYI record that names the file,
    // with no Error record.
    EXPECT_FALSE(cfg.Load());
    EXPECT_EQ(cfg.PollMS, 900);
    EXPECT_TRUE(QFileInfo(cfgFolder()).isDir());
    const auto lines =
        capture.find("tSwitchCFG", TxLogLevel::FYI, "AO.Load - file does not exist = ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("(tSwitchCFG).json"), std::string::npos);
    EXPECT_TRUE(capture.find("tSwitchCFG", TxLogLevel::Error, "").empty());
}

TEST_F(TaoFileTest, UnreadableFileAnswersFalseWithAnErrorRecord) {
    tSwitchCFG cfg;
    ASSERT_TRUE(QDir(dir.path()).mkdir("adir"));
    // The path exists but is a folder, so Load must fail with an Error record rather than the
    // missing-file record.
    cfg.setFn(dir.path() + "/adir");  // exists, but is no file
    EXPECT_FALSE(cfg.Load());
    EXPECT_EQ(capture.find("tSwitchCFG", TxLogLevel::Error, "AO.Load = ").size(), 1u);

    EXPECT_FALSE(cfg.Save());  // a folder cannot be replaced by a file
    EXPECT_EQ(capture.find("tSwitchCFG", TxLogLevel::Error, "AO.Save = ").size(), 1u);
    EXPECT_TRUE(QFileInfo(dir.path() + "/adir").isDir());
}

std::string readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
}

// Tests run as root too, which may write any file: the permission bits decide, not a trial open.
TEST_F(TaoFileTest, ReadOnlyFileIsLeftAsItWas) {
    tSwitchCFG cfg;
    const QString file = cfg.getfn();
    const std::string kept = R"({"port":1})";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kept.data(), static_cast<qint64>(kept.size()));
    }
    const QByteArray path = QFile::encodeName(file);
    ASSERT_EQ(::chmod(path.constData(), 0444), 0);
    cfg.PollMS = 900;
    // Refused because of the permission bits. The text and the mode stay as they were, and the
    // listing below, which counts hidden names, shows no temporary was left.
    EXPECT_FALSE(cfg.Save());
    EXPECT_EQ(readFile(file), kept);
    struct stat st {};
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    const auto errors = capture.find("tSwitchCFG", TxLogLevel::Error, "AO.Save = ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find("read-only"), std::string::npos) << errors[0].text;
    EXPECT_EQ(QDir(cfgFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"(tSwitchCFG).json"});

    // Writable again: the next save goes through and keeps the permissions.
    ASSERT_EQ(::chmod(path.constData(), 0640), 0);
    // With write permission back, the save succeeds, and the file still has the 0640 bits
    // afterwards.
    EXPECT_TRUE(cfg.Save());
    EXPECT_NE(readFile(file).find("\"PollMS\":900"), std::string::npos);
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Temporary files named as a save names them, left by a save that was killed half-way.
TEST_F(TaoFileTest, SaveRemovesTemporariesThatAKilledSaveLeftBehind) {
    // A child that exits at once and is reaped, so its pid can name the temporary of a save that
    // died.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);  // its pid now names no process

    tSwitchCFG cfg;
    const QString prefix = QFileInfo(cfg.getfn()).path() + "/.(tSwitchCFG).json.";
    const QString dead = prefix + QString::number(child) + "-1.part";
    const QString live = prefix + QString::number(::getpid()) + "-9999.part";
    for (const QString& name : {dead, live}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"AOG\":");
    }
    // Save removes the dead pid's temporary and keeps the one named with this process's pid.
    ASSERT_TRUE(cfg.Save());
    QStringList left = QDir(cfgFolder()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left,
              (QStringList{"(tSwitchCFG).json",
                           ".(tSwitchCFG).json." + QString::number(::getpid()) + "-9999.part"}));
}

TEST(SettingsTextTest, ByteOrderMarkDecidesTheEncoding) {
    // Text without a mark passes through. A UTF-8 mark is dropped, and FF FE or FE FF input is
    // read as little- or big-endian UTF-16. Bytes that are not valid UTF-8, overlong forms and
    // surrogates included, become one character each; for example E9 becomes C3 A9.
    const std::pair<std::string, std::string> cases[] = {
        {"{\"a\":1}", "{\"a\":1}"},
        {"\xEF\xBB\xBF{\"a\":1}", "{\"a\":1}"},
        {std::string("\xFF\xFE{\0\"\0\xE9\0\"\0}\0", 12), "{\"\xC3\xA9\"}"},
        {std::string("\xFE\xFF\0{\0\"\0\xE9\0\"\0}", 12), "{\"\xC3\xA9\"}"},
        {"\"caf\xC3\xA9\"", "\"caf\xC3\xA9\""},        // valid UTF-8 stays
        {"\"caf\xE9\"", "\"caf\xC3\xA9\""},            // otherwise an 8-bit code page
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},              // overlong form
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},  // surrogate
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},      // U+1F600 stays
        {"", ""},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(kq::settings::settingsTextToUtf8(bytes), text);
}

TEST(OpsCacheTest, KeepsOneOperationsObjectPerLiveObjectOnly) {
    TXjSON cache;
    auto a = std::make_unique<tSwitchCFG>();
    tSwitchCFG b;
    // The same live object gets back the same operations object.
    tXJOps& opsA = cache.GetOps(*a);
    EXPECT_EQ(&cache.GetOps(*a), &opsA);
    EXPECT_NE(&cache.GetOps(b), &opsA);
    EXPECT_EQ(opsA.aObject, a.get());
    EXPECT_EQ(cache.objectCount(), 2u);
    opsA.GetItem(a.get());

    // Destroying the object drops its entry, so the count falls from 2 to 1.
    a.reset();
    EXPECT_EQ(cache.objectCount(), 1u);
    // A new object at the same address starts afresh.
    auto c = std::make_unique<tSwitchCFG>();
    // A new object, even at a reused address, gets fresh operations without the item GetItem made
    // for `a`.
    EXPECT_TRUE(cache.GetOps(*c).Items().empty());

    // The per-class form has aClass set and no object, and repeated calls give the same one.
    tXJOps& byClass = cache.GetOps(tSwitchCFG::staticMetaObject);
    EXPECT_EQ(&cache.GetOps(tSwitchCFG::staticMetaObject), &byClass);
    EXPECT_EQ(byClass.aClass, &tSwitchCFG::staticMetaObject);
    EXPECT_EQ(byClass.aObject, nullptr);
    // The no-argument form answers an operations object different from the per-class one.
    EXPECT_NE(cache.GetOps().get(), &byClass);
}

}  // namespace
