// Files a settings reader meets that are no settings file, and saves where the file is not a
// plain writable one: each reader and each save answers at once, keeps the defaults, leaves the
// file as it was and says why.
#include "support/odd_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/xlib/settings/settings_fixtures.h"
#include "tests/xlib/settings/settings_folder.h"
#include "xlib/json/properties/x_persistence.h"
#include "xlib/json/tokens/json_error.h"
#include "xlib/settings/txj_file_saver.h"
#include "xlib/settings/txjops.h"

namespace {

namespace fs = std::filesystem;

// One road that reads a settings file: it loads `file` into `cfg` and answers the text of the
// record (or the exception) that says why it did not.
struct Reader {
    // Shown in SCOPED_TRACE, so a failure names the reader and the kind of file.
    const char* name;
    // Passed to oddFileRefusal, so for the kinds whose refusal names a size the expected text
    // carries this reader's own limit; TaoLoad has the smaller one.
    std::string limit;  // of its files, in bytes
    std::function<std::string(tSwitchCFG& cfg, const QString& file, LogCapture& capture)> load;
};

// Looks for Error records of `logClass` whose text starts with "tag = ". When there is exactly
// one, its text is answered; otherwise a marker such as "<0 records>" is answered, which lacks the
// path and so fails the caller's find check.
std::string onlyError(LogCapture& capture, const std::string& logClass, const std::string& tag) {
    const auto found = capture.find(logClass, TxLogLevel::Error, tag + " = ");
    return found.size() == 1 ? found[0].text : "<" + std::to_string(found.size()) + " records>";
}

// Three readers that reach the same file by different routes: TAO::Load, tXJOps::LoadObject
// through the file saver, and XPersistence, which reports by throwing.
const Reader kReaders[] = {
    {"TaoLoad", "1048576",
     [](tSwitchCFG& cfg, const QString& file, LogCapture& capture) {
         cfg.setFn(file);
         // Each odd file must make Load answer false; the reason is then read from the log.
         EXPECT_FALSE(cfg.Load());
         return onlyError(capture, "tSwitchCFG", "AO.Load");
     }},
    {"FileSaver", "16777216",
     [](tSwitchCFG& cfg, const QString& file, LogCapture& capture) {
         tXJOps ops(&cfg);
         ops.NoClassType = true;
         // An empty text means nothing was loaded; txjFileSaver logs the reason.
         EXPECT_EQ(ops.LoadObject(&cfg, file), "");
         return onlyError(capture, "txjFileSaver", "txjSaver.LoadItemFromFile");
     }},
    {"Persistence", "16777216",
     [](tSwitchCFG& cfg, const QString& file, LogCapture&) {
         XPersistence run;
         try {
             run.LoadSettingsFromFile(&cfg, file);
         } catch (const kq::json::XJSONError& e) {
             // The exception's text carries the reason. When no exception is thrown, a marker that
             // cannot match is answered instead.
             return std::string(e.what());
         }
         return std::string("<no exception>");
     }},
};

// The fixture points the executable folder at a fresh temporary folder and provides the `capture`
// member used below.
class OddSettingsFile : public SettingsFolderTest {};

TEST_F(OddSettingsFile, EveryReaderRefusesAtOnceKeepsTheDefaultsAndLeavesTheFile) {
    ASSERT_TRUE(QDir().mkpath(cfgFolder()));
    // The default file of tSwitchCFG, so all three readers meet the same path.
    const QString file = cfgFolder() + "/(tSwitchCFG).json";
    // encodeName gives the file system's bytes for the path, which the std::filesystem odd-file
    // helpers take.
    const fs::path path = QFile::encodeName(file).toStdString();
    for (const Reader& reader : kReaders) {
        for (const OddFile kind : allOddFiles()) {
            SCOPED_TRACE(std::string(reader.name) + " " + oddFileName(kind));
            // oddFile puts the requested kind at the path on every pass, so each reader meets a
            // freshly made file.
            ASSERT_TRUE(oddFile(path, kind));
            // The file's face is taken before the load and compared after it, which shows the
            // reader changed nothing.
            const std::string before = fileFace(path);
            // Cleared so that onlyError sees only this reader's records.
            capture.clear();
            tSwitchCFG cfg;

            const std::string said = reader.load(cfg, file, capture);

            // The expected text is the path, then ": ", then the refusal for this kind, which may
            // include the reader's limit.
            EXPECT_NE(said.find(path.string() + ": " + oddFileRefusal(kind, reader.limit)),
                      std::string::npos)
                << said;
            // These are the constructor defaults; seeing them unchanged shows nothing from the
            // file was taken in.
            EXPECT_EQ(cfg.PollMS, 500);
            EXPECT_EQ(cfg.port, 4747);
            EXPECT_EQ(fileFace(path), before);
        }
    }
}

// ---- saves ----------------------------------------------------------------------------------

// One road that saves a settings object; answers whether it did and, when not, why.
struct Saver {
    const char* name;
    std::function<bool(tSwitchCFG& cfg, const QString& file, std::string& why)> save;
};

const Saver kSavers[] = {
    {"TaoSave",
     [](tSwitchCFG& cfg, const QString& file, std::string& why) {
         // Each save keeps its own capture, so the reason is read from this save's records only.
         LogCapture capture;
         cfg.setFn(file);
         // Save answers true when it stored the file; otherwise exactly one AO.Save Error record
         // is expected.
         if (cfg.Save()) return true;
         why = onlyError(capture, "tSwitchCFG", "AO.Save");
         return false;
     }},
    {"FileSaver",
     [](tSwitchCFG& cfg, const QString& file, std::string& why) {
         LogCapture capture;
         tXJOps ops(&cfg);
         ops.NoClassType = true;
         // SaveObject answers false on a refusal, and txjFileSaver logs why.
         if (ops.SaveObject(&cfg, file)) return true;
         why = onlyError(capture, "txjFileSaver", "txjSaver.SaveItemToFile");
         return false;
     }},
    {"Persistence",
     [](tSwitchCFG& cfg, const QString& file, std::string& why) {
         XPersistence run;
         try {
             // A refusal surfaces as an XJSONError whose text becomes `why`.
             run.SaveSettingsToFile(&cfg, file);
             return true;
         } catch (const kq::json::XJSONError& e) {
             why = e.what();
         }
         return false;
     }},
};

// Answers "<missing>" when the file cannot be opened, so a missing file never equals any expected
// text.
std::string readAll(const fs::path& path) {
    QFile f(QString::fromStdString(path.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
}

// Truncates any earlier content. A failed ASSERT here only returns from this helper.
void writeAll(const fs::path& path, const std::string& bytes) {
    QFile f(QString::fromStdString(path.string()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Sorted, so the comparisons do not depend on directory order. Hidden names are listed too,
// because directory_iterator skips only "." and "..".
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Forks a child that exits at once and reaps it with waitpid, so no zombie keeps the pid in use.
pid_t deadPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;  // names no process now
}

// Which layout each case builds at the settings file's path before saving.
enum class SaveFixture { ReadOnly, StaleTemporaries, LinkToFile, LinkToDevZero, LinkLoop };

struct SaveCase {
    const char* name;
    SaveFixture fixture;
    // The answer the save is expected to give for this case.
    bool saved;
    std::string why;  // part of the text when not saved
};

// Read-only files, links to /dev/zero and link loops are refused; stale temporaries and a link to
// a plain file still save.
const SaveCase kSaveCases[] = {
    {"ReadOnly", SaveFixture::ReadOnly, false, "the file is read-only"},
    {"StaleTemporaries", SaveFixture::StaleTemporaries, true, ""},
    {"LinkToFile", SaveFixture::LinkToFile, true, ""},
    {"LinkToDevZero", SaveFixture::LinkToDevZero, false, "/dev/zero: it is not a regular file"},
    {"LinkLoop", SaveFixture::LinkLoop, false, "too many links in a row"},
};

class SettingsSave : public SettingsFolderTest {};

// Every saver runs over every case. The CFG and real folders are emptied and remade each round, so
// no case sees what an earlier one left.
TEST_F(SettingsSave, EverySaveFollowsLinksClearsDeadTemporariesAndRefusesReadOnlyFiles) {
    const std::string kept = R"({"port":1})";
    for (const Saver& saver : kSavers) {
        for (const SaveCase& c : kSaveCases) {
            SCOPED_TRACE(std::string(saver.name) + " " + c.name);
            const fs::path root = QFile::encodeName(dir.path()).toStdString();
            const fs::path cfg = root / "CFG";
            const fs::path real = root / "real";
            fs::remove_all(cfg);
            fs::remove_all(real);
            fs::create_directories(cfg);
            fs::create_directories(real);
            const fs::path file = cfg / "(tSwitchCFG).json";
            const fs::path target = real / "switch.json";
            // This temporary is named with this process's pid, so it counts as belonging to a
            // running save and must survive; the one named with deadPid must be removed.
            const std::string liveTemp =
                ".(tSwitchCFG).json." + std::to_string(::getpid()) + "-9999.part";
            switch (c.fixture) {
                case SaveFixture::ReadOnly:
                    writeAll(file, kept);
                    // Only the permission bits make the file read-only.
                    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
                    break;
                case SaveFixture::StaleTemporaries:
                    writeAll(file, kept);
                    writeAll(cfg / (".(tSwitchCFG).json." + std::to_string(deadPid()) + "-1.part"),
                             "{\"AOG\":");
                    writeAll(cfg / liveTemp, "{\"AOG\":");
                    break;
                case SaveFixture::LinkToFile:
                    writeAll(target, kept);
                    // The relative link resolves from the CFG folder to real/switch.json.
                    fs::create_symlink("../real/switch.json", file);
                    break;
                case SaveFixture::LinkToDevZero:
                    ASSERT_TRUE(oddFile(file, OddFile::DevZeroLink));
                    break;
                case SaveFixture::LinkLoop:
                    // The link names itself, so following it never reaches a file.
                    fs::create_symlink("(tSwitchCFG).json", file);
                    break;
            }
            // For the link case this face stays equal after the save, even though the target's
            // text changes, so the link itself is what is compared.
            const std::string before = fileFace(file);
            tSwitchCFG settings;
            // 900 differs from the default 500, so the saved text can be told apart from the kept
            // one.
            settings.PollMS = 900;
            std::string said;

            const bool saved = saver.save(settings, QString::fromStdString(file.string()), said);

            EXPECT_EQ(saved, c.saved) << said;
            // A refused save must give the expected reason and leave the path exactly as it was.
            if (!c.saved) {
                EXPECT_NE(said.find(c.why), std::string::npos) << said;
                EXPECT_EQ(fileFace(file), before);
            }
            switch (c.fixture) {
                case SaveFixture::ReadOnly:
                    EXPECT_EQ(readAll(file), kept);
                    EXPECT_EQ(namesIn(cfg), std::vector<std::string>{"(tSwitchCFG).json"});
                    // The permission bits are put back before the next round clears the folder.
                    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
                    break;
                case SaveFixture::StaleTemporaries:
                    // The new text was written, and only the temporary with a live pid is left.
                    EXPECT_NE(readAll(file).find("\"PollMS\":900"), std::string::npos);
                    EXPECT_EQ(namesIn(cfg),
                              (std::vector<std::string>{"(tSwitchCFG).json", liveTemp}));
                    break;
                case SaveFixture::LinkToFile:
                    // Still the same link; the file it names has the new text, saved beside it.
                    EXPECT_EQ(fileFace(file), before);
                    EXPECT_NE(readAll(target).find("\"PollMS\":900"), std::string::npos);
                    // No temporary is left beside the link's target.
                    EXPECT_EQ(namesIn(real), std::vector<std::string>{"switch.json"});
                    EXPECT_EQ(namesIn(cfg), std::vector<std::string>{"(tSwitchCFG).json"});
                    break;
                case SaveFixture::LinkToDevZero:
                case SaveFixture::LinkLoop:
                    // A refused save leaves no temporary behind.
                    EXPECT_EQ(namesIn(cfg), std::vector<std::string>{"(tSwitchCFG).json"});
                    break;
            }
        }
    }
}

}  // namespace
