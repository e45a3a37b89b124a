/*
 * Tests replacing a file through a temporary beside it: replaceFileContents with and without a
 * pre-rename hook, TempFile's streamed writes with commit, cancel and destruction, the mode-bit
 * rules of modeForbidsWriting and isWriteProtected, and removeStaleTemporaries. Each test works in
 * its own QTemporaryDir, and entries() lists every name there, so a leftover temporary or a target
 * changed on failure shows up. In every case checked, the target holds either its old bytes or the
 * complete new ones, and the temporary appears only until commit renames it over the target.
 */
#include "xlib/core/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

class FileReplace : public ::testing::Test {
protected:
    // If the temporary folder cannot be made, the test stops before using any path inside it.
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    fs::path file(const std::string& name) const {
        return fs::path(tmp.path().toStdString()) / name;
    }

    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return "<missing>";
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Every entry of the folder, hidden ones too: a temporary file left behind shows here.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(tmp.path().toStdString()))
            names.insert(e.path().filename().string());
        return names;
    }
    static unsigned mode(const fs::path& path) {
        struct stat st {};
        // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file
        // type. A stat failure shows as 0.
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    QTemporaryDir tmp;
};

TEST_F(FileReplace, AbandonedBeforeTheRenameKeepsTheOldFileWholeThenReplaces) {
    const fs::path path = file("s.json");
    write(path, "{\"old\":1}");
    std::string error;
    // A hook returning false abandons the replacement before the rename. The call must then fail
    // with a message, keep the old bytes and leave no temporary.
    EXPECT_FALSE(kq::core::replaceFileContents(path, "{\"new\":2}", error, [] { return false; }));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read(path), "{\"old\":1}");
    EXPECT_EQ(entries(), std::set<std::string>{"s.json"});

    error.clear();
    bool hookSawCompleteFile = false;
    // Inside the hook the folder holds two entries, the target and the finished temporary.
    EXPECT_TRUE(kq::core::replaceFileContents(path, "{\"new\":2}", error, [&] {
        // The old file is still in place while the new text waits complete beside it.
        hookSawCompleteFile = read(path) == "{\"old\":1}" && entries().size() == 2;
        return true;
    }));
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(hookSawCompleteFile);
    EXPECT_EQ(read(path), "{\"new\":2}");
    EXPECT_EQ(entries(), std::set<std::string>{"s.json"});
}

TEST_F(FileReplace, ReplacementKeepsThePermissionsOfTheOldFile) {
    // The 0444 row shows that a read-only old file is still replaced, because a rename needs write
    // permission only on the folder. The new file takes the same 0444.
    for (const unsigned old : {0600u, 0640u, 0755u, 0444u}) {
        const fs::path path = file("p");
        write(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), old), 0);
        std::string error;
        EXPECT_TRUE(kq::core::replaceFileContents(path, "new", error)) << error;
        EXPECT_EQ(mode(path), old) << std::oct << old;
        EXPECT_EQ(read(path), "new");
        fs::remove(path);
    }
}

TEST_F(FileReplace, FailuresLeaveTheTargetAsItWasAndNoTemporaryFile) {
    fs::create_directory(file("adir"));
    write(file("adir") / "inside", "x");
    // Each target fails at a different point, and after each one only "adir" with its unchanged
    // content may remain.
    const fs::path cases[] = {
        file("no") / "such" / "folder" / "x.json",  // the folder is not made
        file("adir"),                               // a folder cannot be replaced by a file
        file("adir") / "",                          // no file name
    };
    for (const fs::path& target : cases) {
        std::string error;
        EXPECT_FALSE(kq::core::replaceFileContents(target, "{}", error)) << target;
        EXPECT_FALSE(error.empty()) << target;
        EXPECT_EQ(entries(), std::set<std::string>{"adir"}) << target;
        EXPECT_TRUE(fs::is_directory(file("adir")));
        EXPECT_EQ(read(file("adir") / "inside"), "x");
    }
}

TEST_F(FileReplace, StreamedWritesAppearOnlyOnCommit) {
    const fs::path path = file("download.bin");
    write(path, "old");
    std::string whole;
    {
        kq::core::TempFile temp(path);
        ASSERT_TRUE(temp.ok()) << temp.error();
        for (int i = 0; i < 200; ++i) {
            // There are 200 pieces of 1000 to 1199 bytes, letters cycling a to z, for 200000 +
            // 19900 = 219900 bytes in all.
            const std::string piece(static_cast<std::size_t>(1000 + i),
                                    static_cast<char>('a' + i % 26));
            whole += piece;
            ASSERT_TRUE(temp.write(piece));
        }
        EXPECT_EQ(read(path), "old");
        EXPECT_TRUE(temp.commit()) << temp.error();
        // After commit the TempFile is finished: ok() is false and later writes fail.
        EXPECT_FALSE(temp.ok());
        EXPECT_FALSE(temp.write("late"));  // nothing more reaches the committed file
    }
    EXPECT_EQ(read(path), whole);
    EXPECT_EQ(entries(), std::set<std::string>{"download.bin"});
}

TEST_F(FileReplace, UncommittedWritesAreDroppedOnCancelOrDestruction) {
    const fs::path path = file("kept");
    write(path, "old");
    {
        kq::core::TempFile temp(path);
        ASSERT_TRUE(temp.write("half a reply"));
        // After cancel the temporary is dropped, so a later commit returns false.
        temp.cancel();
        EXPECT_FALSE(temp.ok());
        EXPECT_FALSE(temp.commit());
    }
    {
        kq::core::TempFile temp(path);
        ASSERT_TRUE(temp.write("half a reply"));
        // The target and this TempFile's temporary are both present here, and the destructor must
        // remove the temporary.
        EXPECT_EQ(entries().size(), 2u);
    }  // e.g. the transfer threw
    EXPECT_EQ(read(path), "old");
    EXPECT_EQ(entries(), std::set<std::string>{"kept"});

    const fs::path fresh = file("fresh");
    { kq::core::TempFile temp(fresh); }
    EXPECT_FALSE(fs::exists(fresh));
}

TEST_F(FileReplace, WritersOfOneTargetAtOnceGetTheirOwnTemporaryFiles) {
    const fs::path path = file("shared");
    // The target does not exist yet, so the two entries seen below are the two separate
    // temporaries.
    kq::core::TempFile first(path);
    kq::core::TempFile second(path);
    ASSERT_TRUE(first.ok() && second.ok());
    ASSERT_TRUE(first.write("first"));
    ASSERT_TRUE(second.write("second"));
    EXPECT_EQ(entries().size(), 2u);
    EXPECT_TRUE(second.commit());
    EXPECT_TRUE(first.commit());  // the last commit wins, whole
    EXPECT_EQ(read(path), "first");
    EXPECT_EQ(entries(), std::set<std::string>{"shared"});
}

TEST(FileWriteProtection, ModeBitsOfTheWritersClassDecide) {
    using kq::core::FileWriter;
    struct Case {
        unsigned mode;
        bool root, owner, group, other;  // forbidden for each writer
    };
    // Root is forbidden only when no write bit is set at all, as in 0444, 0555 and 0000. Owner,
    // Group and Other each look at their own bit: 0020 forbids owner and other but not group.
    // 0100644 shows that the file-type bits are ignored.
    const Case cases[] = {
        {0644, false, false, true, true},   {0664, false, false, false, true},
        {0666, false, false, false, false}, {0444, true, true, true, true},
        {0555, true, true, true, true},     {0000, true, true, true, true},
        {0200, false, false, true, true},   {0020, false, true, false, true},
        {0002, false, true, true, false},   {0100644, false, false, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kq::core::modeForbidsWriting(c.mode, FileWriter::Root), c.root)
            << std::oct << c.mode;
        EXPECT_EQ(kq::core::modeForbidsWriting(c.mode, FileWriter::Owner), c.owner)
            << std::oct << c.mode;
        EXPECT_EQ(kq::core::modeForbidsWriting(c.mode, FileWriter::Group), c.group)
            << std::oct << c.mode;
        EXPECT_EQ(kq::core::modeForbidsWriting(c.mode, FileWriter::Other), c.other)
            << std::oct << c.mode;
    }
}

// Files this process made: it owns them, so the answer is the same whether it runs as root (no
// write bit for anybody) or as their owner (no write bit for the owner).
TEST_F(FileReplace, WriteProtectedFilesAreToldApart) {
    const fs::path path = file("s.json");
    // A missing path is not write-protected.
    EXPECT_FALSE(kq::core::isWriteProtected(path));  // missing
    write(path, "{}");
    for (const unsigned m : {0444u, 0400u, 0555u, 0000u}) {
        ASSERT_EQ(::chmod(path.c_str(), m), 0);
        EXPECT_TRUE(kq::core::isWriteProtected(path)) << std::oct << m;
    }
    // 0200 and 0222 keep the owner's write bit, so they count as writable even without read bits.
    for (const unsigned m : {0644u, 0600u, 0200u, 0222u}) {
        ASSERT_EQ(::chmod(path.c_str(), m), 0);
        EXPECT_FALSE(kq::core::isWriteProtected(path)) << std::oct << m;
    }
    fs::create_directory(file("adir"));
    ASSERT_EQ(::chmod(file("adir").c_str(), 0555), 0);
    EXPECT_FALSE(kq::core::isWriteProtected(file("adir")));  // only files are protected this way
    ASSERT_EQ(::chmod(file("adir").c_str(), 0755), 0);
}

// The pid of a process that has ended: a child that exits at once, waited for.
pid_t endedPid() {
    // The child exits at once, and waitpid reaps it, so its pid no longer names a running child.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST_F(FileReplace, StaleTemporariesOfEndedProcessesAreRemoved) {
    const pid_t dead = endedPid();
    ASSERT_GT(dead, 0);
    const std::string ours = std::to_string(::getpid());
    const std::string gone = std::to_string(dead);
    const fs::path path = file("s.json");
    write(path, "{}");
    // Only regular files named "." + target + "." + pid of an ended process + "-" + number +
    // ".part" are removed. Each kept name breaks one part of that rule, or names this process or
    // process 1.
    const std::set<std::string> kept = {
        "s.json",
        ".s.json." + ours + "-3.part",      // this process: may be a save under way
        ".s.json.1-2.part",                 // process 1 always runs
        ".other.json." + gone + "-1.part",  // another file's
        ".s.json." + gone + "-x.part",      // not a name TempFile makes
        ".s.json." + gone + ".part",
        ".s.json.-" + gone + "-1.part",
        ".s.json." + gone + "-1.tmp",
        "s.json." + gone + "-1.part",
        ".s.json.99999999999999999999-1.part",  // no pid
    };
    for (const std::string& name : kept) write(file(name), "x");
    for (const std::string& name : {".s.json." + gone + "-1.part", ".s.json." + gone + "-12.part"})
        write(file(name), "half");
    fs::create_directory(file(".s.json." + gone + "-5.part"));  // not a file: left alone

    // The count covers just the two "half" files; the folder with a matching name stays.
    EXPECT_EQ(kq::core::removeStaleTemporaries(path), 2u);
    std::set<std::string> expected = kept;
    expected.insert(".s.json." + gone + "-5.part");
    EXPECT_EQ(entries(), expected);
    // A target whose folder does not exist gives 0.
    EXPECT_EQ(kq::core::removeStaleTemporaries(file("missing") / "x.json"), 0u);
}

}  // namespace

namespace {

TEST_F(FileReplace, WriteTimeSetBeforeCommitSurvivesTheRename) {
    const fs::path path = file("app.bin");
    kq::core::TempFile temp(path);
    ASSERT_TRUE(temp.write("12345"));
    ASSERT_TRUE(temp.write("678"));
    // size() counts the bytes written so far: 5 + 3 = 8.
    EXPECT_EQ(temp.size(), 8u);
    // 2024-05-01 10:20:30.123 UTC, exactly.
    const auto when =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(1714558830123));
    // The time is set on the temporary before commit, and the rename must keep it on the target.
    ASSERT_TRUE(temp.setWriteTime(when)) << temp.error();
    ASSERT_TRUE(temp.commit()) << temp.error();
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1714558830);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123'000'000);
    EXPECT_EQ(entries(), std::set<std::string>{"app.bin"});
}

}  // namespace
