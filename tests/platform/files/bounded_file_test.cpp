// Whole files read within bounds: what is read, and what is refused without a wait.
#include "platform/files/bounded_file.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes/temp_folder.h"
#include "support/odd_files.h"

namespace {

using kq::files::ReadRefusal;
using kq::files::readRegularFile;

// AtLimit writes exactly 100 bytes and is read; PastLimit writes 101 and is refused.
constexpr std::size_t kLimit = 100;

// Picks how the entry at "file" is made before the read. Missing makes nothing.
enum class Fixture { Small, AtLimit, PastLimit, Missing, DanglingLink, Folder, LinkToSmall, Odd };

struct ReadCase {
    const char* name;
    Fixture fixture;
    // Read only when the fixture is Odd.
    OddFile odd = OddFile::Fifo;  // for Fixture::Odd
    ReadRefusal refusal;
    // The whole expected error is the path, then ": ", then this text.
    std::string why;  // the end of the error text
};

// DanglingLink is reported as Missing and LinkToSmall is read through its link, so links are
// followed. SparseGiB and PastLimit share the TooLarge text.
const ReadCase kCases[] = {
    {"Small", Fixture::Small, {}, ReadRefusal::None, ""},
    {"AtLimit", Fixture::AtLimit, {}, ReadRefusal::None, ""},
    {"PastLimit", Fixture::PastLimit, {}, ReadRefusal::TooLarge, "larger than 100 bytes"},
    {"Missing", Fixture::Missing, {}, ReadRefusal::Missing, "does not exist"},
    {"DanglingLink", Fixture::DanglingLink, {}, ReadRefusal::Missing, "does not exist"},
    {"Folder", Fixture::Folder, {}, ReadRefusal::NotRegular, "a folder, not a file"},
    {"LinkToSmall", Fixture::LinkToSmall, {}, ReadRefusal::None, ""},
    {"DevZeroLink", Fixture::Odd, OddFile::DevZeroLink, ReadRefusal::NotRegular,
     "a character device, not a regular file"},
    {"Fifo", Fixture::Odd, OddFile::Fifo, ReadRefusal::NotRegular,
     "a named pipe, not a regular file"},
    {"SparseGiB", Fixture::Odd, OddFile::SparseGiB, ReadRefusal::TooLarge, "larger than 100 bytes"},
};

class BoundedRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(BoundedRead, ReadsOrRefusesAndLeavesTheFileAlone) {
    const ReadCase& c = GetParam();
    kq::fakes::TempFolder folder("kq-read");
    const auto path = folder / "file";
    const std::string small = "{\"a\":1}";
    switch (c.fixture) {
        case Fixture::Small:
            folder.write("file", small);
            break;
        case Fixture::AtLimit:
            folder.write("file", std::string(kLimit, 'x'));
            break;
        case Fixture::PastLimit:
            folder.write("file", std::string(kLimit + 1, 'x'));
            break;
        case Fixture::Missing:
            break;
        case Fixture::DanglingLink:
            ASSERT_EQ(::symlink((folder / "nothing").c_str(), path.c_str()), 0);
            break;
        case Fixture::Folder:
            std::filesystem::create_directory(path);
            break;
        case Fixture::LinkToSmall:
            folder.write("target", small);
            ASSERT_EQ(::symlink((folder / "target").c_str(), path.c_str()), 0);
            break;
        case Fixture::Odd:
            ASSERT_TRUE(oddFile(path, c.odd));
            break;
    }
    // Taken before the read and compared after it, so whatever fileFace captures must be unchanged
    // by readRegularFile.
    const std::string before = fileFace(path);

    const kq::files::FileRead read = readRegularFile(path, kLimit);

    EXPECT_EQ(read.refusal, c.refusal) << read.error;
    EXPECT_EQ(fileFace(path), before);
    if (c.refusal == ReadRefusal::None) {
        EXPECT_TRUE(read.ok());
        EXPECT_TRUE(read.error.empty());
        // Small and LinkToSmall both hold small, so only AtLimit expects the 100 x's.
        EXPECT_EQ(read.bytes, c.fixture == Fixture::AtLimit ? std::string(kLimit, 'x') : small);
    } else {
        EXPECT_FALSE(read.ok());
        EXPECT_TRUE(read.bytes.empty());
        EXPECT_EQ(read.error, path.string() + ": " + c.why);
    }
}

// Each case runs under its own name, for example Files/BoundedRead.Fifo.
INSTANTIATE_TEST_SUITE_P(Files, BoundedRead, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A kernel file reports a size of 0 and has more: the limit holds while reading.
TEST(BoundedReadSize, IsCheckedWhileReadingNotTakenFromTheFileRecord) {
    // With a 1 MiB limit the whole file is read and exceeds 64 bytes, so a 64-byte limit must
    // refuse it even though the recorded size is 0.
    const kq::files::FileRead whole = readRegularFile("/proc/self/maps", 1u << 20);
    ASSERT_TRUE(whole.ok()) << whole.error;
    ASSERT_GT(whole.bytes.size(), 64u);
    const kq::files::FileRead capped = readRegularFile("/proc/self/maps", 64);
    EXPECT_EQ(capped.refusal, ReadRefusal::TooLarge);
}

TEST(BoundedReadSize, AnEmptyFileIsRead) {
    kq::fakes::TempFolder folder("kq-read");
    // Zero bytes is within any limit, so an empty file reads as ok with no bytes.
    const kq::files::FileRead read = readRegularFile(folder.write("empty", ""), kLimit);
    EXPECT_TRUE(read.ok()) << read.error;
    EXPECT_TRUE(read.bytes.empty());
}

}  // namespace
