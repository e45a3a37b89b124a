/*
 * Tests how os-release text is parsed into a key-to-value map, and how osInfoFrom merges that map
 * with uname facts into OsInfo.
 */
#include "platform/sysinfo/os_release.h"

#include <gtest/gtest.h>

namespace kq::sysinfo {
namespace {

using Pairs = std::map<std::string, std::string>;

TEST(OsRelease, ParseTable) {
    struct Case {
        const char* name;
        const char* text;
        Pairs expected;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"double, single and no quotes",
         "NAME=\"Debian GNU/Linux\"\nID=debian\nVARIANT='Server Edition'\n",
         {{"NAME", "Debian GNU/Linux"}, {"ID", "debian"}, {"VARIANT", "Server Edition"}}},
        {"escapes inside double quotes",
         R"(PRETTY_NAME="Say \"hi\" \\ \$HOME")",
         {{"PRETTY_NAME", R"(Say "hi" \ $HOME)"}}},
        {"backslash is literal in single quotes", R"(A='x\y')", {{"A", R"(x\y)"}}},
        {"comments, blank lines and CR LF", "# a comment\n\r\nID=fedora\r\n", {{"ID", "fedora"}}},
        {"empty value", "VARIANT=\n", {{"VARIANT", ""}}},
        {"malformed lines skipped",
         "no equals sign\n=novalue\nBAD KEY=x\nOPEN=\"unclosed\nSPACED=a b\nID=arch\n",
         {{"ID", "arch"}}},
        {"later key wins", "ID=a\nID=b\n", {{"ID", "b"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseOsRelease(c.text), c.expected) << c.name;
    }
}

// NAME gives the name and VARIANT the edition. The version is VERSION, else VERSION_ID, else the
// kernel release. Family, kernel release and machine come from uname. With no pairs at all, the
// name is Linux and the edition is empty.
TEST(OsRelease, FactsFallBackToUnameWhereOsReleaseIsSilent) {
    const UnameFacts uname{"Linux", "6.1.0-13-amd64", "x86_64"};

    const OsInfo full = osInfoFrom(parseOsRelease("NAME=\"Fedora Linux\"\nVERSION=\"39 "
                                                  "(Workstation Edition)\"\nVERSION_ID=39\n"
                                                  "VARIANT=\"Workstation Edition\"\n"),
                                   uname);
    EXPECT_EQ(full.family, "Linux");
    EXPECT_EQ(full.name, "Fedora Linux");
    EXPECT_EQ(full.edition, "Workstation Edition");
    EXPECT_EQ(full.version, "39 (Workstation Edition)");
    EXPECT_EQ(full.kernelRelease, "6.1.0-13-amd64");
    EXPECT_EQ(full.machine, "x86_64");

    // Rolling releases give no VERSION; VERSION_ID stands in.
    EXPECT_EQ(osInfoFrom(parseOsRelease("NAME=Alpine\nVERSION_ID=3.19.0\n"), uname).version,
              "3.19.0");

    const OsInfo none = osInfoFrom({}, uname);
    EXPECT_EQ(none.family, "Linux");
    EXPECT_EQ(none.name, "Linux");
    EXPECT_EQ(none.edition, "");
    EXPECT_EQ(none.version, "6.1.0-13-amd64");
}

}  // namespace
}  // namespace kq::sysinfo
