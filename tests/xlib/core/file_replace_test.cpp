#include "xlib/core/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    QTemporaryDir tmp;
};

TEST_F(FileReplace, AbandonedBeforeTheRenameKeepsTheOldFileWholeThenReplaces) {
    const fs::path path = file("s.json");
    write(path, "{\"old\":1}");
    std::string error;
    EXPECT_FALSE(kq::core::replaceFileContents(path, "{\"new\":2}", error, [] { return false; }));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read(path), "{\"old\":1}");
    EXPECT_EQ(entries(), std::set<std::string>{"s.json"});

    error.clear();
    bool hookSawCompleteFile = false;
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
            const std::string piece(1000 + i, static_cast<char>('a' + i % 26));
            whole += piece;
            ASSERT_TRUE(temp.write(piece));
        }
        EXPECT_EQ(read(path), "old");
        EXPECT_TRUE(temp.commit()) << temp.error();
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
        temp.cancel();
        EXPECT_FALSE(temp.ok());
        EXPECT_FALSE(temp.commit());
    }
    {
        kq::core::TempFile temp(path);
        ASSERT_TRUE(temp.write("half a reply"));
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

}  // namespace

namespace {

TEST_F(FileReplace, WriteTimeSetBeforeCommitSurvivesTheRename) {
    const fs::path path = file("app.bin");
    kq::core::TempFile temp(path);
    ASSERT_TRUE(temp.write("12345"));
    ASSERT_TRUE(temp.write("678"));
    EXPECT_EQ(temp.size(), 8u);
    // 2024-05-01 10:20:30.123 UTC, exactly.
    const auto when =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(1714558830123));
    ASSERT_TRUE(temp.setWriteTime(when)) << temp.error();
    ASSERT_TRUE(temp.commit()) << temp.error();
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1714558830);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123'000'000);
    EXPECT_EQ(entries(), std::set<std::string>{"app.bin"});
}

}  // namespace
