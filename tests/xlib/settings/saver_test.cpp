// The storage back end of the JSON operations and their four file operations.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <string>

#include "tests/xlib/settings/settings_fixtures.h"
#include "tests/xlib/settings/settings_folder.h"
#include "xlib/settings/txj_file_saver.h"
#include "xlib/settings/txjops.h"
#include "zorv/client/tlogtest.h"

namespace {

// Answers "<missing>" when the file cannot be opened.
std::string readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
}

// Truncates any earlier content of the file.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// tSwitchCFG's defaults as written with NoClassType: the members sorted without case, and the AOG
// member of TAO among them.
constexpr const char* kSwitchLine =
    R"({"AOG":"","EnablePolling":true,"host":"127.0.0.1","name":"","PollMS":500,"port":4747})";

using SaverTest = SettingsFolderTest;

// Every call of the base saver answers false or an empty text, and none of them makes the CFG
// folder.
TEST_F(SaverTest, TheBaseStoresNothing) {
    txjSaver saver;
    tXJItem item;
    EXPECT_FALSE(saver.SaveItemToFile(item, "x.json", "x"));
    EXPECT_FALSE(saver.LoadMeta("x.json"));
    EXPECT_FALSE(saver.SaveAllToFiles());
    EXPECT_FALSE(saver.SaveAllToSingleFile("x.json"));
    EXPECT_FALSE(saver.SavetoDB(item, "x"));
    EXPECT_EQ(saver.LoadItemFromFile("x.json", "x"), "");
    EXPECT_FALSE(QFileInfo::exists(cfgFolder()));
    // An operations object uses the one it is given.
    tSwitchCFG cfg;
    tXJOps ops(&cfg);
    // SetSaver replaces the saver; with the base one in place, nothing is stored or read.
    ops.SetSaver(std::make_unique<txjSaver>());
    EXPECT_FALSE(ops.SaveObject(&cfg));
    EXPECT_EQ(ops.LoadObject(&cfg), "");
}

struct SaveLoadCase {
    const char* what;
    QString afn;
    std::string aname;
    QString file;  // relative to the temporary folder
};

// Where SaveObject puts the file: "(class).json" by default, "(name).json" under a given name, a
// relative name below CFG with its folder made, and an absolute name as given.
TEST_F(SaverTest, SaveObjectAndLoadObjectTable) {
    const std::vector<SaveLoadCase> cases = {
        {"by default under the class name, as settings objects", {}, {}, "CFG/(tSwitchCFG).json"},
        {"under the name asked for", {}, "mine", "CFG/(mine).json"},
        {"a file name relative to the folder, its folder made", "sub/x.json", {}, "CFG/sub/x.json"},
        {"an absolute file name as it is", "ABS", {}, "elsewhere/abs.json"},
    };
    for (const SaveLoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // "ABS" marks the absolute case and is swapped for a path in the temporary folder outside
        // CFG.
        const QString afn = c.afn == "ABS" ? dir.filePath("elsewhere/abs.json") : c.afn;
        tSwitchCFG cfg;
        tXJOps ops(&cfg);
        ops.NoClassType = true;
        // A null object saves the object the operations were built for.
        ASSERT_TRUE(ops.SaveObject(nullptr, afn, c.aname));
        EXPECT_EQ(readAll(dir.filePath(c.file)), kSwitchLine);
        // With no name asked, the first item is named "0".
        EXPECT_EQ(ops.Items().front()->name, c.aname.empty() ? "0" : c.aname);

        tSwitchCFG back;
        // Values differ from the file's, so the load visibly overwrites them.
        back.PollMS = 1;
        back.host = "x";
        tXJOps loader(&back);
        loader.NoClassType = true;
        EXPECT_EQ(loader.LoadObject(nullptr, afn, c.aname), kSwitchLine);
        EXPECT_EQ(back.PollMS, 500);
        EXPECT_EQ(back.host, "127.0.0.1");
        EXPECT_EQ(loader.Items().front()->json, kSwitchLine);
    }
}

TEST_F(SaverTest, LoadObjectFailuresAreLoggedAndAnswerAnEmptyText) {
    zorvCFG("tXJOps").setEnabled(true);  // the JSON layer's start switches it off
    tSwitchCFG cfg;
    tXJOps ops(&cfg);
    ops.NoClassType = true;
    cfg.PollMS = 7;
    // A missing file answers an empty text with one FYI record from the saver and one Error record
    // from tXJOps.
    EXPECT_EQ(ops.LoadObject(&cfg), "");
    EXPECT_EQ(capture
                  .find("txjFileSaver", TxLogLevel::FYI,
                        "txjSaver.LoadItemFromFile - file does not exist")
                  .size(),
              1u);
    EXPECT_EQ(capture.find("tXJOps", TxLogLevel::Error, " tXJOps.LoadObject - no json").size(), 1u);

    ASSERT_TRUE(QDir().mkpath(cfgFolder()));
    // The JSON breaks off after "port":, so the load fails partway through.
    writeAll(cfgFolder() + "/(tSwitchCFG).json", R"({"PollMS":9,"port":)");
    EXPECT_EQ(ops.LoadObject(&cfg), "");
    EXPECT_EQ(cfg.PollMS, 9);  // read before the fault
    EXPECT_EQ(capture.find("tXJOps", TxLogLevel::Error, " tXJOps.LoadObject = ").size(), 1u);

    {
        QFile big(cfgFolder() + "/(big).json");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // One byte over the saver's limit; the file is refused without being parsed.
        ASSERT_TRUE(big.resize(txjFileSaver::kMaxFileBytes + 1));
    }
    // No file name and the name "big" give the default file "(big).json".
    EXPECT_EQ(ops.LoadObject(&cfg, {}, "big"), "");
    EXPECT_EQ(
        capture.find("txjFileSaver", TxLogLevel::Error, "txjSaver.LoadItemFromFile = ").size(), 1u);
}

TEST_F(SaverTest, AReadOnlyFileIsLeftAsItIs) {
    ASSERT_TRUE(QDir().mkpath(cfgFolder()));
    const QString file = cfgFolder() + "/(tSwitchCFG).json";
    writeAll(file, "{}");
    // Set through the permission bits; the save must refuse, keep "{}" and log one Error record.
    ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0444), 0);
    tSwitchCFG cfg;
    tXJOps ops(&cfg);
    EXPECT_FALSE(ops.SaveObject(&cfg));
    EXPECT_EQ(readAll(file), "{}");
    EXPECT_EQ(capture.find("txjFileSaver", TxLogLevel::Error, "txjSaver.SaveItemToFile = ").size(),
              1u);
}

// json() records an item for each object with its text. SaveAll writes each item again from its
// live object, and from the kept text once its object is gone.
TEST_F(SaverTest, SaveAllWritesEveryItemAgainOneFileEachOrTogether) {
    tSwitchCFG first;
    tSwitchCFG second;
    tVersionInfo version;
    tXJOps ops;
    ops.NoClassType = true;
    ops.json(&first, "a");
    ops.json(&second, "b");
    ops.json(&version);
    // Changed after json() was called, so a file showing 1 proves SaveAll wrote the object again.
    first.PollMS = 1;  // written again by SaveAll
    {
        tSwitchCFG gone;
        ops.json(&gone, "gone");  // its object goes away: the item keeps its text
    }
    ASSERT_TRUE(ops.SaveAll());
    // Named "(class.name).json", or "(class).json" when no name was given.
    EXPECT_NE(readAll(cfgFolder() + "/(tSwitchCFG.a).json").find(R"("PollMS":1)"),
              std::string::npos);
    EXPECT_EQ(readAll(cfgFolder() + "/(tSwitchCFG.b).json"), kSwitchLine);
    EXPECT_EQ(readAll(cfgFolder() + "/(tSwitchCFG.gone).json"), kSwitchLine);
    EXPECT_EQ(readAll(cfgFolder() + "/(tVersionInfo).json"),
              R"({"AOG":"","Major":1,"Released":45000.5})");

    // The single-file form writes an "items" array, with classname, IsComp and json for each item.
    ASSERT_TRUE(ops.SaveAll("all.json"));
    const std::string all = readAll(cfgFolder() + "/all.json");
    EXPECT_EQ(all.rfind(R"({"items":[{"classname":"tSwitchCFG","IsComp":false,"json":)", 0), 0u)
        << all;

    // The items come back, their texts with them.
    tXJOps reader;
    // LoadMeta fills the saver's item list in saved order: a, b, the version, gone.
    ASSERT_TRUE(reader.LoadMeta("all.json"));
    TObjectList<tXJItem>& items = *reader.Saver().items();
    ASSERT_EQ(items.count(), 4);
    EXPECT_EQ(items.at(0)->name, "a");
    EXPECT_NE(items.at(0)->json.find(R"("PollMS":1)"), std::string::npos);
    EXPECT_EQ(items.at(2)->classname, "tVersionInfo");
    EXPECT_EQ(items.at(2)->json, R"({"AOG":"","Major":1,"Released":45000.5})");
    EXPECT_EQ(items.at(3)->name, "gone");
    // A missing file answers false and leaves the four items already read in place.
    EXPECT_FALSE(reader.LoadMeta("none.json"));
    EXPECT_EQ(items.count(), 4);
}

}  // namespace
