// File records, listings, the path map and local names for server paths.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fakes/temp_folder.h"
#include "xlib/services/files/fs_paths.h"
#include "xlib/services/files/fs_time.h"
#include "xlib/services/files/kqzfile.h"
#include "xlib/services/files/kqzfilelist.h"
#include "xlib/services/files/kqzpathmap.h"

using namespace kq::services;

namespace {

// Adds a record to the list and fills in its path, parent and root flag. Lookups and parent links
// only see it after UpdateLookup.
kqzFile* add(kqzFileList& list, const std::string& path, const std::string& parent = {},
             bool isRoot = false) {
    kqzFile* f = list.files()->add();
    f->FullFN = path;
    f->Parent = parent;
    f->isRoot = isRoot;
    return f;
}

TEST(FileListLookup, KeysIgnoreCaseAndOneTrailingSeparator) {
    kqzFileList list;
    kqzFile* first = add(list, "C:\\Data\\A");
    kqzFile* second = add(list, "c:\\data\\a\\");
    kqzFile* slash = add(list, "c:\\data\\b/");
    // Builds the keys. Before this runs, lookup finds nothing, as the next test shows.
    list.UpdateLookup();
    struct Case {
        std::string path;
        kqzFile* found;
    };
    const std::vector<Case> cases = {
        {"c:\\data\\a", first},  // two records, one key: the first in list order
        {"C:\\DATA\\A\\", first},  {"c:\\data\\a/", nullptr},  // lookup drops a "\" only
        {"c:\\data\\b", slash},                                // indexing also dropped a "/"
        {"c:\\data\\b/", nullptr}, {"", nullptr},
        {"c:\\data", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(list.lookup(c.path), c.found);
    }
    // The second record is never a lookup result, but it still belongs to the list.
    EXPECT_EQ(second->owner, &list);
}

TEST(FileListLookup, ParentsChildrenAndTheRootItem) {
    kqzFileList list;
    kqzFile* rootA = add(list, "d:\\files\\icons", "d:\\files", true);
    kqzFile* set = add(list, "d:\\files\\icons\\set", "d:\\files\\icons");
    // The parent text differs in case and ends in a separator, yet it still links to set, so
    // parent matching uses the same key rules as lookup.
    kqzFile* a = add(list, "d:\\files\\icons\\set\\a.svg", "D:\\Files\\Icons\\Set\\");
    kqzFile* orphan = add(list, "d:\\files\\other\\x.svg", "d:\\files\\other");
    // A second record flagged as root; RootItem takes the later of the two.
    kqzFile* rootB = add(list, "d:\\files\\icons2", "d:\\files", true);
    EXPECT_EQ(list.lookup("d:\\files\\icons"), nullptr);  // nothing before UpdateLookup
    EXPECT_EQ(set->parentItem(), nullptr);
    list.UpdateLookup();
    // A second UpdateLookup must not add a child twice. AddChild ignores a child that is already
    // present, as FileRecord checks below.
    list.UpdateLookup();              // again: no child twice
    EXPECT_EQ(list.RootItem, rootB);  // the later of two roots
    EXPECT_EQ(set->parentItem(), rootA);
    EXPECT_EQ(a->parentItem(), set);
    EXPECT_EQ(rootA->ChildItems, std::vector<kqzFile*>{set});
    EXPECT_EQ(set->ChildItems, std::vector<kqzFile*>{a});
    // A parent that is not in the list gives null.
    EXPECT_EQ(orphan->parentItem(), nullptr);
    EXPECT_TRUE(rootB->ChildItems.empty());
    kqzFile loose;
    loose.Parent = "d:\\files\\icons";
    // parentItem needs an owning list, and a record outside any list has none.
    EXPECT_EQ(loose.parentItem(), nullptr);  // no owner
}

TEST(PathMap, LinesItemsAndTranslations) {
    kqzPathMap map;
    // Lines end in CR LF or LF and are split at "=". A line without "=" still becomes an item,
    // with an empty URL and Path. PathMapS joins the items with CR LF and no trailing break.
    map.SetPathMapS("/files=d:\\share\r\n/icons=D:\\Art\\Icons\nno equals sign\n");
    ASSERT_EQ(map.count(), 3);
    EXPECT_EQ(map.pm(0)->URL, "/files");
    EXPECT_EQ(map.pm(0)->Path, "d:\\share");
    EXPECT_EQ(map.pm(1)->Path, "D:\\Art\\Icons");
    EXPECT_EQ(map.pm(2)->URL, "");
    EXPECT_EQ(map.pm(2)->Path, "");
    // An index past the end gives null rather than throwing.
    EXPECT_EQ(map.pm(3), nullptr);
    EXPECT_EQ(map.PathMapS(), "/files=d:\\share\r\n/icons=D:\\Art\\Icons\r\nno equals sign");

    struct Case {
        std::string in;
        std::string toPath;
        std::string toURL;
        std::string removeRoot;
    };
    // toPath maps a URL whose first part matches an item, ignoring case, onto that item's Path
    // with backslashes. toURL maps a path under an item's Path back onto its URL. RemoveRoot
    // strips a matched Path and keeps the leading backslash, but leaves URLs alone. An unmatched
    // URL only has its slashes turned.
    const std::vector<Case> cases = {
        {"/files/x/y.txt", "d:\\share\\x\\y.txt", "/files/x/y.txt", "/files/x/y.txt"},
        {"d:\\share\\x\\y.txt", "d:\\share\\x\\y.txt", "/files/x/y.txt", "\\x\\y.txt"},
        {"/ICONS/a.svg", "D:\\Art\\Icons\\a.svg", "/ICONS/a.svg", "/ICONS/a.svg"},
        {"d:\\art\\icons\\a.svg", "d:\\art\\icons\\a.svg", "/icons/a.svg", "\\a.svg"},
        {"d:\\share", "d:\\share", "/files", "\\"},
        {"/elsewhere/z", "\\elsewhere\\z", "/elsewhere/z", "/elsewhere/z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(map.toPath(c.in), c.toPath);
        EXPECT_EQ(map.toURL(c.in), c.toURL);
        EXPECT_EQ(map.RemoveRoot(c.in), c.removeRoot);
    }

    kqzPathMap only;
    only.SetPathMapS("no equals sign");
    // With only an empty item nothing matches, so each direction just swaps the separators.
    EXPECT_EQ(only.toPath("/files/x/y.txt"), "\\files\\x\\y.txt");
    EXPECT_EQ(only.toURL("d:\\share\\y.txt"), "d:/share/y.txt");
}

TEST(PathMap, UpdateKeepsItemsLoadAndSaveNeverThrow) {
    kqzPathMap map;
    map.SetPathMapS("/files=d:\\share");
    // LocalPath is set on an existing item, then a line is added. UpdatePathMap must keep the old
    // item with its LocalPath and append the new one.
    map.pm(0)->LocalPath = "/tmp/share";
    map.addLine("/more=e:\\more");
    map.UpdatePathMap();
    EXPECT_EQ(map.pm(0)->LocalPath, "/tmp/share");  // an item made before stays
    EXPECT_EQ(map.pm(1)->Path, "e:\\more");

    kq::fakes::TempFolder folder("kq-pathmap");
    map.fn = (folder / "map.txt").string();
    // save writes the PathMapS text to fn, and Load reports whether the file could be read.
    map.save();
    kqzPathMap loaded;
    loaded.fn = map.fn;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.PathMapS(), "/files=d:\\share\r\n/more=e:\\more");
    kqzPathMap missing;
    missing.fn = (folder / "none.txt").string();
    EXPECT_FALSE(missing.Load());
    missing.fn = (folder / "no" / "such" / "folder.txt").string();
    missing.save();  // swallowed
    // The failed save wrote nothing, so Load still finds no file.
    EXPECT_FALSE(missing.Load());
}

TEST(LocalNames, ServerPathsStayUnderTheLocalRoot) {
    struct Case {
        std::string server;
        std::string serverRoot;
        std::string localRoot;
        std::optional<std::string> local;
    };
    // The server root matches as a case-insensitive prefix with or without a trailing separator.
    // The rest is lowered in case and joined with "/" onto the local root, which keeps its case,
    // has backslashes turned and has a trailing "/" dropped. Doubled separators collapse. Any "."
    // or ".." part, a drive inside the path, another drive, a root matched only as text, or an
    // empty root gives nullopt.
    const std::vector<Case> cases = {
        {"D:\\Files\\Icons\\A.SVG", "d:\\files", "c:\\cache", "c:/cache/icons/a.svg"},
        {"D:\\Files\\Icons\\A.SVG", "d:\\files\\", "/tmp/Cache", "/tmp/Cache/icons/a.svg"},
        {"d:\\files\\\\xApps\\a\\a.exe", "d:\\files", "/srv", "/srv/xapps/a/a.exe"},
        {"d:/files/x/y.txt", "d:\\files", "/srv/", "/srv/x/y.txt"},
        {"d:\\files", "d:\\files", "/srv", "/srv"},
        {"d:\\files\\..\\etc\\passwd", "d:\\files", "/srv", std::nullopt},
        {"d:\\files\\a\\..\\..\\x", "d:\\files", "/srv", std::nullopt},
        {"d:\\files\\.\\x", "d:\\files", "/srv", std::nullopt},
        {"d:\\files\\c:\\windows\\x", "d:\\files", "/srv", std::nullopt},
        {"e:\\files\\x", "d:\\files", "/srv", std::nullopt},
        {"d:\\filesx\\y", "d:\\files", "/srv", std::nullopt},  // the root must be a prefix
        {"x\\d:\\files\\y", "d:\\files", "/srv", std::nullopt},
        {"d:\\files\\x", "", "/srv", std::nullopt},
        {"d:\\files\\x", "d:\\files", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server + " under " + c.serverRoot + " to " + c.localRoot);
        EXPECT_EQ(localPathUnder(c.server, c.serverRoot, c.localRoot), c.local);
    }
}

TEST(LocalNames, CounterpartPaths) {
    kqzFile r;
    r.FullFN = "D:\\Files\\Icons\\Set\\A.SVG";
    r.Justfn = "A.SVG";
    // Uses the same rules as localPathUnder: the rest is lowered in case, and a record outside the
    // server root gives "".
    EXPECT_EQ(r.local().SetPathRelative("/tmp/cache", "d:\\files"), "/tmp/cache/icons/set/a.svg");
    EXPECT_EQ(r.local().JustFN(), "a.svg");
    EXPECT_EQ(r.local().SetPathRelative("/tmp/cache", "d:\\elsewhere"), "");
    // SetPathExplicit joins Justfn, keeping its case, directly to the folder.
    EXPECT_EQ(r.local().SetPathExplicit("/tmp/dl"), "/tmp/dl/A.SVG");
    // Only a plain file name joins the folder: a server name never leads out of it.
    for (const char* name : {"/etc/passwd", "..\\..\\x", "../x", "..", ".", "a/b", "a\\b", "c:x",
                             "C:\\Windows\\x", "", "\\\\host\\share\\x"}) {
        SCOPED_TRACE(name);
        kqzFile bad;
        bad.Justfn = name;
        EXPECT_EQ(bad.local().SetPathExplicit("/tmp/dl"), "");
        EXPECT_EQ(bad.local().FullFN, "");
    }
    // Dots inside or at the ends of a name, and spaces, are allowed; only a name that is exactly
    // "." or ".." is refused.
    for (const char* name : {"a.svg", "..a", "a..", ".hidden", "a b.txt"}) {
        SCOPED_TRACE(name);
        kqzFile good;
        good.Justfn = name;
        EXPECT_EQ(good.local().SetPathExplicit("/tmp/dl"), std::string("/tmp/dl/") + name);
    }
    kqzFile slashes;
    slashes.FullFN = "/srv/files/a/b.txt";
    // delim "/" makes the server path split on slashes instead of backslashes.
    slashes.delim = "/";
    EXPECT_EQ(slashes.local().SetPathRelative("/tmp/c", "/srv/files"), "/tmp/c/a/b.txt");

    kqzFileList list;
    add(list, "d:\\files\\icons", "", true);
    kqzFile* a = add(list, "d:\\files\\icons\\x\\a.svg");
    list.UpdateLookup();
    // The root item's FullFN serves as the server root, so a under "d:\files\icons" gets
    // "/tmp/i/x/a.svg".
    list.SetLocalPathsRelative("/tmp/i");
    EXPECT_EQ(a->local().FullFN, "/tmp/i/x/a.svg");
}

TEST(LocalFile, ComparedWithTheServerTimeToTheMillisecond) {
    kq::fakes::TempFolder folder("kq-localfile");
    const auto file = folder.write("app.exe", "12345");
    constexpr std::int64_t kServer = 1714558830123;  // ms since 1970
    kqzFile record;
    record.svWriteTime = fromUnixMs(kServer);
    kqzLocalFile& local = record.local();
    local.FullFN = file.string();
    struct Case {
        std::string name;
        std::int64_t localMs;
        bool older, newer, same;
    };
    // The comparison is exact to the millisecond: 3 ms earlier counts as older even within the
    // same second.
    const std::vector<Case> cases = {
        {"same millisecond", kServer, false, false, true},
        {"same second, a few ms earlier", kServer - 3, true, false, false},
        {"one ms later", kServer + 1, false, true, false},
        {"a day earlier", kServer - kMsPerDay, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kq::fakes::setWriteTimeMs(file, c.localMs);
        EXPECT_EQ(local.isOlder(), c.older);
        EXPECT_EQ(local.isNewer(), c.newer);
        EXPECT_EQ(local.isSame(), c.same);
        EXPECT_EQ(toUnixMs(local.WriteTime()), c.localMs);
    }
    EXPECT_TRUE(local.Exists());
    EXPECT_EQ(local.size(), 5);
    EXPECT_NE(local.Attr(), 0);

    local.FullFN = (folder / "missing.exe").string();
    EXPECT_FALSE(local.Exists());
    // For a missing file all three comparisons are false, the size is 0 and the time is the
    // default TDateTime.
    EXPECT_FALSE(local.isOlder() || local.isNewer() || local.isSame());
    EXPECT_EQ(local.size(), 0);
    EXPECT_EQ(local.WriteTime(), TDateTime{});
    local.FullFN = folder.path().string();  // a folder is not a local copy
    EXPECT_FALSE(local.Exists());
}

TEST(FileRecord, TimeTextsAndPathLevels) {
    kqzFile r;
    // The space separator is accepted and the milliseconds are kept.
    r.WriteTimeS = "2024-05-01 10:20:30.123";
    EXPECT_EQ(isoText(r.WriteTime()), "2024-05-01T10:20:30.123");
    r.CheckTimeS = "not a time";
    // Unreadable time text throws invalid_argument instead of giving a default time.
    EXPECT_THROW(r.Checktime(), std::invalid_argument);

    std::vector<std::string> lines{"stale"};
    r.FullFN = "a\\b\\c.txt";
    // Strip clears the old lines, including "stale", and writes one "prefix=name" line per level.
    // Each folder prefix ends in a backslash.
    r.Strip(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"a\\=a", "a\\b\\=b", "a\\b\\c.txt=c.txt"}));
    r.FullFN = "D:\\Files\\a\\c.txt";
    // With a root given, that prefix is removed, ignoring case, before the levels are listed.
    r.Strip(lines, "d:\\files");
    EXPECT_EQ(lines, (std::vector<std::string>{"a\\=a", "a\\c.txt=c.txt"}));

    kqzFile child;
    r.AddChild(&child);
    // The second add of the same child is ignored.
    r.AddChild(&child);
    EXPECT_EQ(r.ChildItems.size(), 1u);
}

}  // namespace
