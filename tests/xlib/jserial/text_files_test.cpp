// Whole text files: the encodings StringFromFile takes, StringtoFile's folders and failures.
#include "xlib/jserial/text_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/log_capture.h"
#include "tests/xlib/jserial/jserial_fixture.h"

namespace {

using TextFiles = TempFolderTest;

// Each case holds the raw bytes written to the file and the UTF-8 text that StringFromFile should
// hand back for them.
struct EncodingCase {
    const char* name;
    std::string bytes;
    std::string text;  // UTF-8
};

TEST_F(TextFiles, StringFromFileEncodings) {
    // The UTF-16 cases build their strings with an explicit length, 8 and 10, because their bytes
    // contain zero bytes that would otherwise end the literal early. The big-endian case also
    // holds a surrogate pair, which must come back as a single four-byte UTF-8 sequence.
    const std::vector<EncodingCase> cases = {
        {"UTF-8 without a mark", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF{\"a\":1}", "{\"a\":1}"},
        {"UTF-16 LE with a mark",
         std::string("\xFF\xFE"
                     "a\0\xE9\0\xAC\x20",
                     8),
         "a\xC3\xA9\xE2\x82\xAC"},
        {"UTF-16 BE with a mark", std::string("\xFE\xFF\0a\0\xE9\xD8\x3D\xDE\x00", 10),
         "a\xC3\xA9\xF0\x9F\x98\x80"},
        {"not UTF-8: Windows-1252", "caf\xE9 \x80 \x93x\x94",
         "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        // The text starts as "unchanged" so that the empty case shows the result is overwritten
        // with "" rather than left alone.
        std::string text = "unchanged";
        EXPECT_EQ(StringFromFile(text, write("f.txt", c.bytes)), 0) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
}

// A missing file answers -1. A folder, or a file one byte over kMaxTextFileBytes, answers 2. In
// every case the text keeps its old value.
TEST_F(TextFiles, StringFromFileFailures) {
    LogCapture capture;
    std::string text = "unchanged";
    EXPECT_EQ(StringFromFile(text, path("missing.json")), -1);
    EXPECT_EQ(StringFromFile(text, dir_.string()), 2);
    EXPECT_TRUE(
        capture.has("MASTER", "StringFromFile = " + dir_.string() + ": a folder, not a file", 3));
    // The size is one byte past the limit, so the smallest file that is too large gets refused.
    const std::string big = write("big.txt", std::string(kq::jserial::kMaxTextFileBytes + 1, 'x'));
    EXPECT_EQ(StringFromFile(text, big), 2);
    EXPECT_EQ(text, "unchanged");
}

// The missing folders a and b are created on the way. The second write replaces the content
// instead of appending to it, as the read back of "new" shows.
TEST_F(TextFiles, StringtoFileCreatesFoldersAndWritesUtf8) {
    const std::string file = path("a/b/out.json");
    EXPECT_EQ(StringtoFile("caf\xC3\xA9", file), 0);
    EXPECT_EQ(read(file), "caf\xC3\xA9");
    EXPECT_EQ(StringtoFile("new", file), 0);
    EXPECT_EQ(read(file), "new");
    std::string back;
    EXPECT_EQ(StringFromFile(back, file), 0);
    EXPECT_EQ(back, "new");
}

TEST_F(TextFiles, StringtoFileFailureIsLoggedThroughTheMasterLogger) {
    LogCapture capture;
    // A plain file named blocker sits where the folder blocker/ is needed, so the write cannot
    // create its path.
    write("blocker", "x");  // a file where a folder should be
    EXPECT_EQ(StringtoFile("t", path("blocker/out.json")), -1);
    bool logged = false;
    // Only the prefix is matched, because the test does not fix the text that follows it.
    for (const auto& r : capture.records())
        logged |= r.logClass == "MASTER" && r.level == 3 && r.text.starts_with("Stringtofile = ");
    EXPECT_TRUE(logged);
}

}  // namespace
