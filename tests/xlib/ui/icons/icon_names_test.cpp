// The icon store's names and paths: URLs, cache files and server paths of icon names, and the
// names that are refused because they could reach outside the cache. No server is contacted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "icon_fixture.h"
#include "xlib/ui/icons/icon_paths.h"
#include "xlib/ui/icons/txicons.h"

namespace {

// Each store() call builds a store for one set on the host "icons.test" with noAutoInit set, and
// cache() is the "xicons" folder under the fixture's exe_ path. The tests expect cache() as the
// store's localFolder and as the prefix of every cache file name.
class IconNames : public IconTest {
protected:
    // A store of the set on the server "icons.test" that never connects.
    std::unique_ptr<txIcons> store(const std::string& set) {
        // The host is set before the store is built and given its root, so the URLs, host and
        // cache paths checked below carry "icons.test".
        kq::services::setIconServerHost("icons.test");
        auto icons = std::make_unique<txIcons>();
        icons->noAutoInit = true;
        icons->SetRootPath(set);
        return icons;
    }
    std::string cache() const { return exe_.path().string() + "/xicons"; }
};

// Each join has one delimiter at the seam, and a '/' or '\' inside either part becomes the given
// delimiter. For example, "a/x" + "b/y" with "\\" gives "a\\x\\b\\y".
TEST(CombinePaths, JoinsWithOneDelimiter) {
    struct Case {
        std::string a, b, delimiter, joined;
    };
    const std::vector<Case> cases = {
        {"a", "b", "\\", "a\\b"},           {"a\\", "b", "\\", "a\\b"},
        {"a", "\\b", "\\", "a\\b"},         {"a\\", "\\b", "\\", "a\\b"},
        {"a/x", "b/y", "\\", "a\\x\\b\\y"}, {"a\\x", "b", "/", "a/x/b"},
        {"a/", "/b", "/", "a/b"},
    };
    for (const Case& c : cases) {
        // Streaming both parts names the failing case.
        EXPECT_EQ(CombinePaths(c.a, c.b, c.delimiter), c.joined) << c.a << " + " << c.b;
    }
}

// Dashes in a name become folders and the last dash becomes the extension dot, so "a-b-c-svg" is
// "a/b/c.svg". That path is placed under the root URL, the cache host and set folders, and RootDir
// with backslashes.
TEST_F(IconNames, NamesMapToUrlsCacheFilesAndServerPaths) {
    auto icons = store("s");
    EXPECT_EQ(icons->RootURL(), "https://icons.test/icons/s");
    EXPECT_EQ(icons->RootHost(), "icons.test");
    EXPECT_EQ(icons->RootDir(), "d:\\libx\\icons\\s");
    EXPECT_EQ(icons->localFolder, cache());
    struct Case {
        std::string name, url, nameFile, urlFile, serverFile, bn, appName;
    };
    const std::vector<Case> cases = {
        {"a-b-c-svg", "https://icons.test/icons/s/a/b/c.svg", "/icons.test/s/a/b/c.svg",
         "/icons.test/icons/s/a/b/c.svg", "d:\\libx\\icons\\s\\a\\b\\c.svg",
         "-icons-test-s-a-b-c-svg", "a-b-c-svg"},
        // No dash: no extension.
        {"readme", "https://icons.test/icons/s/readme", "/icons.test/s/readme",
         "/icons.test/icons/s/readme", "d:\\libx\\icons\\s\\readme", "-icons-test-s-readme",
         "readme"},
        // A dash inside a file name does not map back: the last dash marks the extension.
        {"my-icon-svg", "https://icons.test/icons/s/my/icon.svg", "/icons.test/s/my/icon.svg",
         "/icons.test/icons/s/my/icon.svg", "d:\\libx\\icons\\s\\my\\icon.svg",
         "-icons-test-s-my-icon-svg", "my-icon-svg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(icons->NametoURL(c.name), c.url);
        EXPECT_EQ(icons->bntoURL(c.name), c.url);
        // The same call accepts a name or a full URL. The URL form keeps the URL's "icons" folder
        // in the cache path, and the name form does not.
        EXPECT_EQ(icons->URLtoFN(c.name), cache() + c.nameFile);
        EXPECT_EQ(icons->URLtoFN(c.url), cache() + c.urlFile);
        EXPECT_EQ(icons->URLtoServerFN(c.name), c.serverFile);
        // With false, bn is the whole cache-relative path with each '/' and '.' turned into '-'.
        // That is why it starts with a dash: "-icons-test-s-a-b-c-svg".
        EXPECT_EQ(icons->fntobn(icons->URLtoFN(c.name), false), c.bn);
        EXPECT_EQ(icons->urltoAppName(c.url), c.appName);
    }
    EXPECT_EQ(icons->ServerFNtoName("d:\\libx\\icons\\s\\a\\b\\c.svg"), "a-b-c-svg");
    // The root is matched without letter case, while the file part keeps its case: "X.PNG" gives
    // "X-PNG".
    EXPECT_EQ(icons->ServerFNtoName("D:\\LIBX\\Icons\\s\\X.PNG"), "X-PNG");
    EXPECT_EQ(icons->ServerFNtoName("d:\\libx\\icons\\s\\my-icon.svg"), "my-icon-svg");
    // With true, the expected bn here keeps only the set folder and the file, with no leading
    // dash.
    EXPECT_EQ(icons->fntobn("/opt/app/xicons/host/set/c.svg", true), "set-c-svg");
    // The scheme is dropped and each '.' and '/' becomes a dash.
    EXPECT_EQ(txIcons::Nametobn("https://icons.test/a/b.svg"), "icons-test-a-b-svg");
}

// RootDir has no trailing backslash, while RootURL keeps its trailing slash, so "x-svg" lands
// directly under "icons/".
TEST_F(IconNames, WithoutASetTheServerRootIsTheIconsFolder) {
    auto icons = store("");
    EXPECT_EQ(icons->RootDir(), "d:\\libx\\icons");
    EXPECT_EQ(icons->ServerFNtoName("d:\\libx\\icons\\x.svg"), "x-svg");
    EXPECT_EQ(icons->RootURL(), "https://icons.test/icons/");
    EXPECT_EQ(icons->NametoURL("x-svg"), "https://icons.test/icons/x.svg");
}

TEST_F(IconNames, SmallPathRules) {
    // PosLast counts from 1 and gives 0 when there is no match. In "a-b-c" the last dash is at
    // index 3, so it reports 4.
    EXPECT_EQ(txIcons::PosLast("a-b-c", "-"), 4);
    EXPECT_EQ(txIcons::PosLast("abc", "-"), 0);
    EXPECT_EQ(txIcons::GetFolderLastBit("d:\\a\\b\\"), "b");
    EXPECT_EQ(txIcons::GetFolderLastBit("/opt/a/b"), "b");
    EXPECT_EQ(txIcons::GetFolderLastBit("plain"), "plain");
    // delR strips a trailing backslash only when there is one.
    EXPECT_EQ(txIcons::delR("d:\\a\\"), "d:\\a");
    EXPECT_EQ(txIcons::delR("d:\\a"), "d:\\a");
    EXPECT_TRUE(txIcons::isURL("HTTPS://x"));
    EXPECT_FALSE(txIcons::isURL("a-b-svg"));
    // ext lowercases the extension.
    EXPECT_EQ(txIcons::ext("d:\\a\\B.SVG"), ".svg");
    EXPECT_TRUE(txIcons::isBitmap("a/b.PNG"));
    EXPECT_FALSE(txIcons::isBitmap("a/b.svg"));
}

TEST_F(IconNames, LetterCaseMakesNoSecondRecord) {
    // With downloads disabled, GetIcon still makes a record, built from the name alone.
    xIconsDisableDL = true;
    auto icons = store("txfstv");
    txIcon* upper = icons->GetIcon("rootOrange-svg");
    ASSERT_NE(upper, nullptr);
    // Records are found without letter case, so all three spellings reach the one record, and its
    // paths use the lowercased name.
    EXPECT_EQ(icons->GetIcon("rootorange-svg"), upper);
    EXPECT_TRUE(icons->GotIcon("ROOTORANGE-SVG"));
    EXPECT_EQ(icons->Icons().size(), 1u);
    EXPECT_EQ(upper->url, "https://icons.test/icons/txfstv/rootorange.svg");
    EXPECT_EQ(upper->ServerFN, "d:\\libx\\icons\\txfstv\\rootorange.svg");
    // No download: the cache path stays the name-derived one.
    EXPECT_EQ(upper->fn, cache() + "/icons.test/txfstv/rootorange.svg");
    EXPECT_FALSE(upper->DidDownload);
    EXPECT_EQ(upper->bn, upper->name);
    EXPECT_EQ(upper->AppName(), "rootorange-svg");
    // Nothing is listed, so the record has no listing record and the drawing is the built-in.
    EXPECT_EQ(upper->qzFile, nullptr);
    EXPECT_FALSE(upper->isSVG());
    EXPECT_TRUE(upper->BuiltIn);
    EXPECT_FALSE(upper->SVG.isEmpty());
    EXPECT_TRUE(icons->bc.hasPicture(QString::fromStdString(upper->bn)));
}

// Each name listed is refused: empty, "..", an empty segment from "--", a leading or trailing
// dash, a '/' or '\', a drive colon, or 300 characters. A refusal leaves no record and writes no
// cache file.
TEST_F(IconNames, NamesThatCouldLeaveTheCacheAreRefused) {
    xIconsDisableDL = true;
    auto icons = store("s");
    const std::vector<std::string> refused = {
        "",         "..-..-x-svg",         "a--b-svg", "-x-svg", "x-svg-", "a/b-svg", "a\\b-svg",
        "c:-x-svg", std::string(300, 'a'),
    };
    for (const std::string& name : refused) {
        EXPECT_EQ(icons->GetIcon(name), nullptr) << name;
        EXPECT_FALSE(icons->GotIcon(name)) << name;
    }
    EXPECT_TRUE(icons->Icons().empty());
    EXPECT_TRUE(cachedFiles().empty());
}

// A set with "..", a separator or a drive is dropped, so RootPath is empty and GetIcon returns
// nothing.
TEST_F(IconNames, ASetOrHostThatCouldLeaveTheCacheGivesNoIcons) {
    xIconsDisableDL = true;
    for (const std::string set : {"..", "a/b", "a\\b", "c:"}) {
        auto icons = store(set);
        EXPECT_EQ(icons->RootPath(), "") << set;
        EXPECT_EQ(icons->GetIcon("x-svg"), nullptr) << set;
    }
    kq::services::setIconServerHost("evil/../host");
    // Built directly rather than through store(), which would replace the host just set.
    txIcons icons;
    icons.noAutoInit = true;
    icons.SetRootPath("s");
    EXPECT_EQ(icons.RootURL(), "");
    EXPECT_EQ(icons.RootHost(), "");
}

}  // namespace
