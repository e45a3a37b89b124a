// The class configuration store: entries by key, kept errors, and the loggers bound to entries
// that the file replaces.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/zorv/client/capture_sink.h"
#include "tests/zorv/client/only_transport.h"
#include "zorv/client/tlogcfg.h"
#include "zorv/client/tlogtest.h"

namespace {

// Keys are cut at the first dot, so all three names reach one entry, which takes the store's
// MaxErrors of 4; FindEntry makes no such cut, so a dotted key finds nothing.
TEST(LogConfigStore, EntriesByTheTextBeforeTheFirstDot) {
    tLogCFG store;
    store.setMaxErrors(4);
    tLogClassCFG& entry = store.GetClass("tKQZ.poller.1");
    EXPECT_EQ(&store.GetClass("tKQZ"), &entry);
    EXPECT_EQ(&store.AddClass("tKQZ.x"), &entry);
    EXPECT_NE(&store.GetClass("tkqz"), &entry);  // case counts
    EXPECT_EQ(entry.OwnerClass(), "tKQZ");
    EXPECT_TRUE(entry.AutoCreated());
    EXPECT_TRUE(entry.enable());
    EXPECT_EQ(entry.MaxErrors(), 4);
    EXPECT_EQ(store.FindEntry("tKQZ.poller"), nullptr);
}

// StoreEntry on a key GetClass already made keeps the same object and overwrites its settings, so
// references taken earlier see the file's values.
TEST(LogConfigStore, AFileEntryForAnExistingKeyKeepsItsBoundLoggers) {
    tLogCFG store;
    tLogClassCFG& early = store.GetClass("Early");  // made while the file was being read
    tLogClassCFG& stored = store.StoreEntry("Early", false, 2);
    EXPECT_EQ(&stored, &early);
    EXPECT_FALSE(early.enable());
    EXPECT_FALSE(early.AutoCreated());
    EXPECT_EQ(early.MaxErrors(), 2);
}

// One record for HandleMessage: its level and the class key it names.
struct Sent {
    int level;
    std::string logClass;
};

TEST(LogConfigStore, KeptErrors) {
    tLogCFG store;
    store.setKeepErrors(true);
    store.setMaxErrors(3);
    tLogClassCFG& seen = store.GetClass("RunTime");  // first seen at run time: MaxErrors 3
    store.StoreEntry("Silent", true, 0);             // a file entry without MaxErrors
    const std::vector<Sent> records = {
        {3, "RunTime"}, {3, "RunTime"}, {2, "RunTime"},   {3, "RunTime"}, {3, "RunTime"},
        {3, "RunTime"}, {0, "RunTime"}, {3, "RunTime.1"}, {3, "Other"},   {3, "Silent"},
    };
    // Record i carries message "m" plus i and one data byte i, so a kept record can be traced to
    // its row.
    for (std::size_t i = 0; i < records.size(); ++i)
        store.HandleMessage("test", std::string("m").append(std::to_string(i)), records[i].level, 0,
                            {}, records[i].logClass, {static_cast<std::uint8_t>(i)});
    // Only level-3 records sent to "RunTime" itself are kept: m2 and m6 have lower levels, and m7
    // to m9 add nothing to the counts below.
    const auto kept = seen.errors();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0]->Msg, "m3");  // m0 and m1 were pushed out, m2 is a warning
    EXPECT_EQ(kept[1]->Msg, "m4");
    EXPECT_EQ(kept[2]->Msg, "m5");
    EXPECT_EQ(kept[2]->ownerclass, "RunTime");
    EXPECT_EQ(kept[2]->Level, 3);
    EXPECT_EQ(kept[2]->MsgData, (kq::log::LogBytes{5}));
    EXPECT_EQ(seen.ErrorCOunt(), 3);
    EXPECT_EQ(store.ErrorCount(), 5);  // every kept error, pushed out or not
    EXPECT_NEAR(store.LastError().days, kept[2]->TimeStamp.days, 1e-9);
    EXPECT_TRUE(store.FindEntry("Silent")->errors().empty());
    // The entry's reset empties its list, and the store's REset zeroes the store-wide count.
    seen.reset();
    EXPECT_TRUE(seen.errors().empty());
    store.REset();
    EXPECT_EQ(store.ErrorCount(), 0);
    store.setKeepErrors(false);
    store.HandleMessage("test", "off", 3, 0, {}, "RunTime", {});
    EXPECT_TRUE(seen.errors().empty());
}

// Works on the process-wide store and transport, so keeping is switched off and the transport
// removed before the checks.
TEST(LogConfigStore, RecordsSentThroughLoggersAreKeptInTheProcessStore) {
    auto sink = std::make_shared<CaptureSink>();
    installOnlyTransport(sink);
    tLogCFG& store = kq::log::logConfig();
    store.setKeepErrors(true);
    store.GetClass("tKeeper").setMaxErrors(2);
    zorvCFG("tKeeper").error("first", "1");
    // Not an error level, so it is not kept; error joins its two arguments as "name = value".
    zorvCFG("tKeeper").Send("normal", xNormal);
    zorvCFG("tKeeper").error("second", "2");
    store.setKeepErrors(false);
    installOnlyTransport(nullptr);
    const auto kept = store.GetClass("tKeeper").errors();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]->Msg, "first = 1");
    EXPECT_EQ(kept[1]->Msg, "second = 2");
}

// A fresh store gives default answers: empty server, port 0, watches off and a non-empty profile.
TEST(LogConfigStore, GettersNeedNoMasterLogger) {
    tLogCFG store;
    EXPECT_EQ(store.server(), "");
    EXPECT_FALSE(store.WatchesEnabled());
    EXPECT_EQ(store.port(), 0);
    EXPECT_FALSE(store.profile().empty());
}

}  // namespace
