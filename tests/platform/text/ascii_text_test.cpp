/*
 * Tests the ASCII-only text helpers: case folding, case-blind compare, search and replace,
 * trimming by a named set of characters, the blank-or-control test, and ErrorText. The tables show
 * that only A–Z and a–z fold. Bytes above 127 never fold and compare as unsigned, and an embedded
 * NUL is ordinary text. The last test calls ErrorText from eight threads at once to see that each
 * call still returns the text of its own value.
 */
#include "platform/text/ascii_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace kq::text {
namespace {

TEST(AsciiCase, LettersOnlyAndNoByteAbove127) {
    struct Case {
        const char* name;
        std::string text, lower, upper;
    };
    const Case cases[] = {
        {"empty", "", "", ""},
        {"letters", "AbZz", "abzz", "ABZZ"},
        {"around the letters", "@[`{", "@[`{", "@[`{"},
        {"digits and blanks", "0 9\t", "0 9\t", "0 9\t"},
        {"UTF-8 stays", "\xC3\x84\xC3\xA4", "\xC3\x84\xC3\xA4", "\xC3\x84\xC3\xA4"},
        {"Latin-1 stays", "\xC4\xE4", "\xC4\xE4", "\xC4\xE4"},
        {"NUL inside", std::string("A\0b", 3), std::string("a\0b", 3), std::string("A\0B", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lowerAscii(c.text), c.lower) << c.name;
        EXPECT_EQ(upperAscii(c.text), c.upper) << c.name;
    }
    // The single-character forms are constexpr, so they can be checked at compile time.
    static_assert(lowerAscii('Q') == 'q' && upperAscii('q') == 'Q' && lowerAscii('[') == '[');
}

TEST(AsciiCase, CompareEqualsStartsEnds) {
    struct Case {
        const char* a;
        const char* b;
        int lower, upper;  // sign of compareNoCase by each fold
        bool equal, starts, ends;
    };
    // The '_' row shows what Fold changes. '_' is 95. Lower fold compares it with 'a' (97) and
    // gives -1. Upper fold turns 'a' into 'A' (65) and gives 1.
    const Case cases[] = {
        {"", "", 0, 0, true, true, true},
        {"abc", "ABC", 0, 0, true, true, true},
        {"abc", "abd", -1, -1, false, false, false},
        {"ab", "ABC", -1, -1, false, false, false},
        {"ABC", "ab", 1, 1, false, true, false},
        {"xBC", "bc", 1, 1, false, false, true},
        {"_", "a", -1, 1, false, false, false},  // '_' lies between 'Z' and 'a'
        {"{", "A", 1, 1, false, false, false},
        {"\xC4", "\xE4", -1, -1, false, false, false},  // no folding above 127
        {"\xE4", "a", 1, 1, false, false, false},       // bytes compare unsigned
    };
    // The table stores only signs, so whatever size compareNoCase returns is mapped to -1, 0 or 1.
    auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(compareNoCase(c.a, c.b)), c.lower) << c.a << " ~ " << c.b;
        EXPECT_EQ(sign(compareNoCase(c.a, c.b, Fold::Upper)), c.upper) << c.a << " ~ " << c.b;
        EXPECT_EQ(equalsNoCase(c.a, c.b), c.equal) << c.a << " ~ " << c.b;
        EXPECT_EQ(startsWithNoCase(c.a, c.b), c.starts) << c.a << " ~ " << c.b;
        EXPECT_EQ(endsWithNoCase(c.a, c.b), c.ends) << c.a << " ~ " << c.b;
    }
}

TEST(AsciiCase, FindAndReplaceFirst) {
    struct Case {
        const char* text;
        const char* what;
        std::size_t from, at;
        const char* replaced;  // the first `what` replaced by "-"
    };
    // An empty `what` is found at `from` itself (0 or 3). A `from` of 4, past the end of "abc",
    // gives npos. replaceFirstNoCase takes no start, so "xAbAb" becomes "x-Ab" in both rows.
    const Case cases[] = {
        {"D:\\Files\\a", "d:\\files", 0, 0, "-\\a"},
        {"xAbAb", "ab", 0, 1, "x-Ab"},
        {"xAbAb", "ab", 2, 3, "x-Ab"},
        {"abc", "", 0, 0, "abc"},
        {"abc", "", 3, 3, "abc"},
        {"abc", "a", 4, std::string::npos, "-bc"},
        {"abc", "abcd", 0, std::string::npos, "abc"},
        {"\xC4x", "\xE4x", 0, std::string::npos, "\xC4x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findNoCase(c.text, c.what, c.from), c.at) << c.text << " / " << c.what;
        EXPECT_EQ(replaceFirstNoCase(c.text, c.what, "-"), c.replaced) << c.text << " / " << c.what;
    }
}

TEST(Blanks, TrimTakesTheNamedCharactersOnly) {
    struct Case {
        const char* text;
        std::string_view blanks;
        const char* both;
        const char* end;
    };
    // trim drops the named characters from both ends and trimEnd only from the right, so leading
    // characters stay. kBlanks takes space, tab, CR and LF but not form feed, vertical tab or
    // 0xA0.
    const Case cases[] = {
        {"", kBlanks, "", ""},
        {" \t\r\n", kBlanks, "", ""},
        {" a b \r\n", kBlanks, "a b", " a b"},
        {"\fa\v", kBlanks, "\fa\v", "\fa\v"},  // form feed and vertical tab are not usual
        {"\fa\v", " \t\r\n\f\v", "a", "\fa"},
        {" a\t", " ", "a\t", " a\t"},
        {"a\r\n", "\r\n", "a", "a"},
        {"\xA0x\xA0", kBlanks, "\xA0x\xA0", "\xA0x\xA0"},  // no-break space of Latin-1 stays
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trim(c.text, c.blanks), c.both) << '"' << c.text << '"';
        EXPECT_EQ(trimEnd(c.text, c.blanks), c.end) << '"' << c.text << '"';
    }
}

TEST(Blanks, BlankOrControl) {
    // These cases mark the edges: NUL and 0x7F are not counted, while 0x01, tab and space are, and
    // 0xA0 stays outside.
    EXPECT_FALSE(isBlankOrControl('\0'));
    EXPECT_TRUE(isBlankOrControl('\x01'));
    EXPECT_TRUE(isBlankOrControl('\t'));
    EXPECT_TRUE(isBlankOrControl(' '));
    EXPECT_FALSE(isBlankOrControl('!'));
    EXPECT_FALSE(isBlankOrControl('\x7F'));
    EXPECT_FALSE(isBlankOrControl('\xA0'));
}

TEST(ErrorText, TheSystemTextForKnownAndUnknownValues) {
    EXPECT_EQ(ErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(ErrorText(EACCES), "Permission denied");
    EXPECT_EQ(ErrorText(987654), "Unknown error 987654");
    EXPECT_EQ(ErrorText(-3), "Unknown error -3");
}

TEST(ErrorText, SafeFromSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    // Each thread counts its mismatches only in its own slot, so the vector needs no lock while
    // the threads run.
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &wrong] {
            // Odd threads share ENOENT. Even threads use unknown values that differ per thread,
            // such as 100000 and 100002. A text shared between calls would then show another
            // thread's number.
            const int errnum = t % 2 ? ENOENT : 100000 + t;
            const std::string expected =
                t % 2 ? "No such file or directory" : "Unknown error " + std::to_string(errnum);
            for (int i = 0; i < 2000; ++i)
                if (ErrorText(errnum) != expected) ++wrong[static_cast<std::size_t>(t)];
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

}  // namespace
}  // namespace kq::text
