// Reading the file service's records from the JSON it sends, member by wire name.
#include "xlib/services/files/fs_wire_reader.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "fakes/fake_fs_folder.h"
#include "fakes/temp_folder.h"
#include "xlib/services/files/fs_time.h"
#include "xlib/services/files/kqzfile.h"
#include "xlib/services/files/kqzfilelist.h"
#include "xlib/services/files/kqzfilepath.h"

using json = nlohmann::json;
using namespace kq::services;

namespace {

// A record as the service writes it: annotations first, every field of the record and of its
// ancestors, references as null.
const char* const kRecord = R"({
  "$id": 1,
  "@xdata.type": "XData.Default.kqzFile",
  "AOG": "g-17",
  "FullFN": "d:\\files\\xApps\\app\\app.exe",
  "fExists": true,
  "fChecktime": "2024-05-01T10:20:31.500",
  "WriteTime": "2024-05-01T10:20:30.123",
  "fcreatetime": "2024-04-30T08:00:00",
  "faccesstime": "2024-05-01T11:00:00",
  "Size": 5368709120,
  "attr": 32,
  "IsDir": false,
  "fonclient": true,
  "fDownloaded": false,
  "Error": "",
  "dlskipped": false,
  "WriteTimeS": "2024-05-01 10:20:30.123",
  "AccessTimeS": "2024-05-01 11:00:00.000",
  "CreateTimeS": "2024-04-30 08:00:00.000",
  "CheckTimeS": "2024-05-01 10:20:31.500",
  "svWriteTime": "2024-05-01T10:20:30.123",
  "svAccessTime": "2024-05-01T11:00:00",
  "svCreateTime": "2024-04-30T08:00:00.000",
  "svCheckTime": "2024-05-01T10:20:31.5",
  "URL": "/files/xApps/app/app.exe",
  "ext": ".exe",
  "Parent": "d:\\files\\xApps\\app",
  "fParentItem": null,
  "fJustFN": "app.exe",
  "owner": null,
  "isRoot": false,
  "delim": "\\",
  "UIObject": null,
  "ThreadObject": null,
  "fsx": null,
  "ChildItems": [],
  "flocal": null
})";

// One complete record as the service sends it is read member by member. Several wire names differ
// from the members they fill: fExists fills Exists, fonclient fills onClient, fJustFN fills
// Justfn, and WriteTime fills fWriteTime. Size takes 5368709120, more than 32 bits hold.
TEST(FsWireReader, RecordMembersAreReadByTheirWireNames) {
    kqzFile r;
    // readFileRecord fills r in place and reports through the returned WireRead: ok, an error
    // text, and a list of skipped-member notes.
    const WireRead read = readFileRecord(json::parse(kRecord), r);
    ASSERT_TRUE(read.ok) << read.error;
    // No notes means the annotations, the null references and the empty ChildItems are passed over
    // silently rather than reported.
    EXPECT_TRUE(read.skipped.empty());
    EXPECT_EQ(r.AOG(), "g-17");
    EXPECT_EQ(r.FullFN, "d:\\files\\xApps\\app\\app.exe");
    EXPECT_TRUE(r.Exists);  // "fExists": a reader by property name would miss it
    EXPECT_TRUE(r.onClient);
    EXPECT_FALSE(r.downloaded);
    EXPECT_EQ(r.Justfn, "app.exe");
    EXPECT_EQ(r.Size, 5368709120);
    EXPECT_EQ(r.attr, 32);
    EXPECT_EQ(r.ext, ".exe");
    EXPECT_EQ(r.Parent, "d:\\files\\xApps\\app");
    EXPECT_EQ(r.URL, "/files/xApps/app/app.exe");
    EXPECT_EQ(r.delim, "\\");
    // Times come back with three decimals whatever the wire text had: svAccessTime "…T11:00:00"
    // reads back as ".000", and svCheckTime "…31.5" as ".500".
    EXPECT_EQ(isoText(r.svWriteTime), "2024-05-01T10:20:30.123");
    EXPECT_EQ(isoText(r.svAccessTime), "2024-05-01T11:00:00.000");
    EXPECT_EQ(isoText(r.svCheckTime), "2024-05-01T10:20:31.500");
    EXPECT_EQ(isoText(r.fWriteTime), "2024-05-01T10:20:30.123");
    // WriteTimeS stays the text as sent, with a space instead of the "T".
    EXPECT_EQ(r.WriteTimeS, "2024-05-01 10:20:30.123");
    EXPECT_EQ(isoText(r.WriteTime()), "2024-05-01T10:20:30.123");
    // A null reference leaves the pointer member null.
    EXPECT_EQ(r.owner, nullptr);
    EXPECT_EQ(r.fsx, nullptr);
}

// Each case adds one member to a record that holds only fExists. Ignored members (annotations,
// null, unknown, or a property name instead of the wire name) leave no note. A member of the wrong
// type leaves one "name: reason" note. In every case the read still succeeds and no other member
// changes.
TEST(FsWireReader, AnnotationsNullsAndUnknownMembersAreIgnoredWrongTypesNoted) {
    struct Case {
        std::string name;
        std::string member;  // one member added to a record that exists
        std::vector<std::string> skipped;
    };
    const std::vector<Case> cases = {
        {"annotation", R"("@odata.etag": 7)", {}},
        {"reference", R"("$ref": "3")", {}},
        {"null", R"("Size": null)", {}},
        {"unknown", R"("fNewThing": {"deep": [1, 2]})", {}},
        {"property name instead of wire name", R"("Exists": false)", {}},
        {"text for a number", R"("Size": "12")", {"Size: not a whole number"}},
        {"fraction for a number", R"("attr": 1.5)", {"attr: not a whole number"}},
        {"too big for 32 bits", R"("attr": 4294967296)", {"attr: out of range"}},
        {"number for a flag", R"("IsDir": 1)", {"IsDir: not a Boolean"}},
        {"number for a date", R"("svWriteTime": 45413.5)", {"svWriteTime: not a date-time text"}},
        {"bad date", R"("svWriteTime": "yesterday")", {"svWriteTime: not an ISO-8601 date-time"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kqzFile r;
        // Size starts at 99, so any case that writes Size, such as null or "12", shows up as a
        // change.
        r.Size = 99;
        // For the null case the parsed text is {"fExists": true, "Size": null}.
        const json in = json::parse(R"({"fExists": true, )" + c.member + "}");
        const WireRead read = readFileRecord(in, r);
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.skipped, c.skipped);
        // Exists stays true even with "Exists": false added, because only the wire name fExists is
        // read.
        EXPECT_TRUE(r.Exists);
        // The text "12" is not turned into 12, and null does not reset Size.
        EXPECT_EQ(r.Size, 99);
        // "IsDir": 1 is not taken as true: a flag accepts only a JSON Boolean.
        EXPECT_FALSE(r.IsDir);
    }
}

// Only a JSON object counts as a record. Null, an array, a string or a number gives ok false and a
// non-empty error, not an empty record.
TEST(FsWireReader, OnlyAnObjectIsARecord) {
    for (const char* text : {"null", "[]", "\"d:\\\\x\"", "42"}) {
        SCOPED_TRACE(text);
        kqzFile r;
        const WireRead read = readFileRecord(json::parse(text), r);
        EXPECT_FALSE(read.ok);
        EXPECT_FALSE(read.error.empty());
    }
}

// Records in the files array are read in order. The element that is not an object is dropped with
// a note. The record with a bad Size is kept with a note. Four elements therefore give three
// records.
TEST(FsWireReader, ListingReadsItsRecordsInOrder) {
    const json in = json::parse(R"({
      "$id": 1, "@xdata.type": "XData.Default.kqzFileList",
      "files": [
        {"$id": 2, "FullFN": "d:\\files\\icons", "isRoot": true, "fExists": true, "IsDir": true},
        {"$id": 3, "FullFN": "d:\\files\\icons\\a.svg", "Parent": "d:\\files\\icons",
         "Size": 6, "fExists": true},
        "not a record",
        {"$id": 4, "FullFN": "d:\\files\\icons\\b.png", "Size": "six"}
      ],
      "root": "d:\\files\\icons", "fExists": true, "fChecktime": "2024-05-01T10:20:31.500Z",
      "URL": "/files/icons", "RootItem": null, "delim": "\\", "fFileLookup": null
    })");
    kqzFileList list;
    const WireRead read = readFileList(in, list);
    ASSERT_TRUE(read.ok) << read.error;
    // Notes from list elements carry their position: "files[2]: …" for the dropped string,
    // "files[3].Size: …" for the bad member.
    EXPECT_EQ(read.skipped, (std::vector<std::string>{"files[2]: file record is not a JSON object",
                                                      "files[3].Size: not a whole number"}));
    ASSERT_EQ(list.files()->count(), 3);
    EXPECT_EQ(list.files()->at(0)->FullFN, "d:\\files\\icons");
    EXPECT_TRUE(list.files()->at(0)->isRoot);
    EXPECT_EQ(list.files()->at(1)->Size, 6);
    // b.png stays in the list despite its "Size": "six".
    EXPECT_EQ(list.files()->at(2)->FullFN, "d:\\files\\icons\\b.png");
    // The list's own members root, fExists and URL are read by wire name, the same way a record's
    // are.
    EXPECT_EQ(list.root, "d:\\files\\icons");
    EXPECT_TRUE(list.Exists);
    EXPECT_EQ(list.URL, "/files/icons");
    EXPECT_EQ(list.RootItem, nullptr);  // the index is the client's business

    // The loop runs from 0 through kMaxListedRecords inclusive, so it adds one more element than
    // the limit. Exceeding the limit fails the whole read, even though each element is only null.
    kqzFileList tooMany;
    json big = {{"files", json::array()}};
    for (std::size_t i = 0; i <= kMaxListedRecords; ++i) big["files"].push_back(nullptr);
    EXPECT_FALSE(readFileList(big, tooMany).ok);
}

TEST(FsWireReader, UploadResult) {
    KQzFilePath p;
    // An upload result is a path record: FullFN and URL are read, and $id and the empty Error are
    // tolerated.
    const WireRead read = readFilePath(
        json::parse(R"({"$id":1,"FullFN":"d:\\files\\uploads\\u1.txt","URL":"/files/uploads/u1.txt",
                        "Error":""})"),
        p);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(p.FullFN, "d:\\files\\uploads\\u1.txt");
    EXPECT_EQ(p.URL, "/files/uploads/u1.txt");
}

// The fake service and the reader are written apart; they must agree on every member name.
TEST(FsWireReader, KnowsEveryMemberTheFakeServiceSends) {
    // One file is enough: the fake's record for it carries every member the fake sends. The
    // mapping ties the URL /files to d:\files.
    kq::fakes::TempFolder root("kq-wire");
    root.write("a.txt", "a");
    const kq::fakes::FakeFsFolder folder(root.path(), {"/files=d:\\files"});
    int id = 1;
    std::set<std::string> sent;
    const auto record = folder.record("d:\\files\\a.txt", {}, id);
    for (const auto& item : record.items()) {
        // Keys starting with '$' or containing '@' are annotations, which the reader ignores, so
        // they are left out of the comparison.
        if (item.key().front() != '$' && item.key().find('@') == std::string::npos) {
            sent.insert(item.key());
        }
    }
    const std::vector<std::string> known = fileRecordWireNames();
    // Comparing as sets makes the test fail for a name on either side alone, whatever the order.
    EXPECT_EQ(sent, std::set<std::string>(known.begin(), known.end()));

    std::set<std::string> listSent;
    // The same check runs for a listing's own top-level members against fileListWireNames.
    const auto listing = folder.listing("d:\\files", "*", true, true, false, {});
    for (const auto& item : listing.items()) {
        if (item.key().front() != '$' && item.key().find('@') == std::string::npos) {
            listSent.insert(item.key());
        }
    }
    const std::vector<std::string> listKnown = fileListWireNames();
    EXPECT_EQ(listSent, std::set<std::string>(listKnown.begin(), listKnown.end()));
}

}  // namespace
