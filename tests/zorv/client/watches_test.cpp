/*
 * Checks the watch and message-keeping parts of the logging client on one thread. It covers
 * message counters, watch lines set with W, kept message lists and Notify handlers, and TWatch
 * value text, naming, passes, exclusions and property writes. It also covers the live-watch and
 * get-instances replies. The Watches fixture installs a CaptureSink transport, starts the client
 * at Info level and enables logging. Its texts and logged helpers turn captured records into
 * "class: text" lines, so a test can check what the code under test logged. Most tests loop over a
 * table of cases and tag each failure with the case name.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/reflection/class_properties.h"
#include "tests/zorv/client/capture_sink.h"
#include "tests/zorv/client/dump_sample.h"
#include "tests/zorv/client/watched_sample.h"
#include "zorv/client/log_environment.h"
#include "zorv/client/log_messages.h"
#include "zorv/client/tlogcfg.h"
#include "zorv/client/tlogtest.h"
#include "zorv/client/twatch.h"
#include "zorv/client/zorvlog.h"

using kq::log::classHandle;
using kq::log::logConfig;
using kq::log::startLoggingClient;
using kq::log::stopLoggingClient;
using kq::log::watchThread;

namespace {

class Watches : public testing::Test {
protected:
    void SetUp() override {
        sink = std::make_shared<CaptureSink>();
        kq::log::LogEnvironment environment;
        environment.transport = sink;
        kq::log::installLogEnvironment(environment);
        startLoggingClient();
        zorvLog::SetLogLevel(TxLogLevel::Info);
        logConfig().setEnabled(true);
    }
    void TearDown() override {
        stopLoggingClient();
        kq::log::installLogEnvironment({});
    }

    // Joins class and text as in "TWatch: Removals = 1", so an expected line names both.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& r : sink->records()) out.push_back(r.logClass + ": " + r.text);
        return out;
    }
    // Matches a whole line exactly; a line that only starts with the text does not count.
    bool logged(const std::string& line) const {
        const auto all = texts();
        return std::find(all.begin(), all.end(), line) != all.end();
    }

    std::shared_ptr<CaptureSink> sink;
};

TEST_F(Watches, EachMessageOfAnEnabledLoggerIsCountedThreeTimes) {
    // The TMsgWatch of the watch thread's TWatch counts messages from all loggers.
    TMsgWatch* messages = watchThread()->msgwatch();
    ASSERT_NE(messages, nullptr);
    auto& logger = zorvCFG("Counted");
    logger.Send("first", xWarn);
    // Taken after one Send; a day count above zero shows a first-message time was recorded.
    const TDateTime first = messages->FirstMsg();
    EXPECT_GT(first.days, 0);

    // Counts are compared as differences because earlier tests in the process have already counted
    // messages.
    const auto own = logger.msgcount();
    const auto global = ZorvGlobalMsgCount();
    const auto watched = messages->count();
    zorvLog::SetLogLevel(TxLogLevel::Warning);  // filtered messages count as well
    for (int i = 0; i < 5; ++i) logger.Send("quiet", xNormal);
    // Five Normal sends below the Warning floor plus five errors: all ten add to each of the three
    // counters.
    for (int i = 0; i < 5; ++i) logger.error("loud");
    EXPECT_EQ(logger.msgcount() - own, 10);
    EXPECT_EQ(ZorvGlobalMsgCount() - global, 10);
    EXPECT_EQ(messages->count() - watched, 10);
    EXPECT_EQ(messages->FirstMsg(), first);  // the very first counted message of the process
    EXPECT_GE(messages->LastMsg(), first);

    // A disabled logger counts nowhere: its own count stays 0, and the global and watch counts
    // stay ten above their start.
    auto& silent = zorvCFG("CountedSilent");
    silent.setEnabled(false);
    silent.Send("x", xError);
    silent.W("still", 1);  // watch lines are no message
    EXPECT_EQ(silent.msgcount(), 0);
    EXPECT_EQ(ZorvGlobalMsgCount() - global, 10);
    EXPECT_EQ(messages->count() - watched, 10);
}

TEST_F(Watches, ConnectedIsTheTimeOfTheMasterLoggersInit) {
    TMsgWatch* messages = watchThread()->msgwatch();
    const TDateTime before = TDateTime::now();
    // Init on the master logger stamps connected with the current time, so it falls between the
    // two now() readings.
    zorv().Init("broker.example", "test", 7400);
    EXPECT_GE(messages->connected(), before);
    EXPECT_LE(messages->connected(), TDateTime::now());
}

// One W scenario: name also names the case's logger, set makes the W calls, and lines is the
// expected watches() list in order.
struct WatchLineCase {
    const char* name;
    std::function<void(tlogtest&)> set;
    QStringList lines;
};

TEST_F(Watches, WSetsOneLinePerName) {
    const WatchLineCase cases[] = {
        {"text", [](tlogtest& l) { l.W("mode", "auto"); }, {"mode=auto"}},
        {"std::string", [](tlogtest& l) { l.W("mode", std::string("off")); }, {"mode=off"}},
        {"boolean", [](tlogtest& l) { l.W("on", true); }, {"on=True"}},
        {"booleanFalse", [](tlogtest& l) { l.W("on", false); }, {"on=False"}},
        {"integer", [](tlogtest& l) { l.W("count", -12); }, {"count=-12"}},
        {"double", [](tlogtest& l) { l.W("ratio", 0.25); }, {"ratio=0.25"}},
        {"replaced",
         [](tlogtest& l) {
             l.W("a", 1);
             l.W("a", 2);
         },
         {"a=2"}},
        {"replacedInPlace",
         [](tlogtest& l) {
             l.W("a", 1);
             l.W("b", 2);
             // Rewriting a keeps its first position: the result is a=3 then b=2, not b=2 then a=3.
             l.W("a", 3);
         },
         {"a=3", "b=2"}},
        {"prefixIsAnotherName",
         [](tlogtest& l) {
             l.W("a", 1);
             // ab is its own name even though it starts with a, so both lines stay.
             l.W("ab", 2);
         },
         {"a=1", "ab=2"}},
        {"emptyValue", [](tlogtest& l) { l.W("blank", ""); }, {"blank="}},
    };
    for (const auto& c : cases) {
        // Each case gets its own logger, and setWatches({}) clears any lines left from an earlier
        // run in the process.
        auto& logger = zorvCFG(std::string("Lines.") + c.name);
        logger.setWatches({});
        c.set(logger);
        EXPECT_EQ(logger.watches(), c.lines) << c.name;
    }
}

TEST_F(Watches, KeptMessagesUpToTheirBound) {
    auto& logger = zorvCFG("Keeper");
    logger.setKeepMessages(true);
    // A bound of three: of the five recorded sends below, only the last three remain in the list.
    logger.setMaxKeptMessages(3);
    int kept = 0;
    logger.setOnKeptMsg([&](QObject* sender) {
        EXPECT_EQ(sender, &logger);
        ++kept;
    });
    std::vector<QObject*> notified;
    int duplicate = 0;
    logger.Notify.Add(&notified, [&](QObject* sender) { notified.push_back(sender); });
    logger.Notify.Add(&notified, [&](QObject*) { ++duplicate; });  // same key: ignored

    zorvLog::SetLogLevel(TxLogLevel::Warning);
    logger.Send("w1", xWarn);
    logger.Send("filtered", xNormal);  // kept as an empty record
    logger.Send("w2", xWarn);
    auto list = logger.MsgList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].text, "w1");
    EXPECT_TRUE(list[0].sent);
    // An xWarn send is recorded as level 2, and error() below as level 3.
    EXPECT_EQ(list[0].level, 2);
    EXPECT_FALSE(list[1].sent);
    EXPECT_EQ(list[1].text, "");
    EXPECT_EQ(list[2].text, "w2");

    logger.Send("w3", xWarn);
    logger.error("e4");
    list = logger.MsgList();
    ASSERT_EQ(list.size(), 3u);  // the oldest went
    EXPECT_EQ(list[0].text, "w2");
    EXPECT_EQ(list[2].text, "e4");
    EXPECT_EQ(list[2].level, 3);
    // Five sends while keeping (w1, filtered, w2, w3, e4): each one fires OnKeptMsg and Notify
    // once, the filtered one included.
    EXPECT_EQ(kept, 5);
    EXPECT_EQ(notified, std::vector<QObject*>(5, &logger));
    EXPECT_EQ(duplicate, 0);

    // With keeping off, the list stays as it was and no handler runs.
    logger.setKeepMessages(false);
    logger.Send("not kept", xWarn);
    EXPECT_EQ(logger.MsgList().size(), 3u);
    EXPECT_EQ(kept, 5);

    logger.setKeepMessages(true);
    // A bound of zero: after the next send nothing is kept, including the three earlier records.
    logger.setMaxKeptMessages(0);
    logger.Send("none", xWarn);
    EXPECT_TRUE(logger.MsgList().empty());
    logger.setKeepMessages(false);
}

TEST_F(Watches, AFailingNotifyHandlerIsLoggedAndTheOthersStillRun) {
    auto& logger = zorvCFG("Notifier");
    logger.setKeepMessages(true);
    int first = 0, last = 0;
    int thrower = 0;
    logger.Notify.Add(&first, [&](QObject*) { ++first; });
    // The thrower sits between the two counting handlers, so last reaching 1 shows the loop goes
    // on after a throw.
    logger.Notify.Add(&thrower, [](QObject*) { throw std::runtime_error("handler broke"); });
    logger.Notify.Add(&last, [&](QObject*) { ++last; });
    EXPECT_EQ(logger.Notify.count(), 3u);
    logger.Send("one", xWarn);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1);
    // The handler's exception text is logged under the class txNotify.
    EXPECT_TRUE(logged("txNotify: txnotify.notify = handler broke"));

    logger.Notify.Remove(&thrower);
    logger.Notify.Remove(&thrower);  // not listed any more: nothing happens
    // Cleared so the check below sees only records from the second send.
    sink->clear();
    logger.Send("two", xWarn);
    EXPECT_EQ(last, 2);
    EXPECT_FALSE(logged("txNotify: txnotify.notify = handler broke"));
    // Called before first and last go out of scope, because the handlers refer to them.
    logger.Notify.reset();
    logger.setKeepMessages(false);
}

// One Valstr input: a reflected value, the property's type name, enum info for enum and set types,
// and the expected text.
struct ValstrCase {
    const char* name;
    kq::refl::Value value;
    const char* typeName;
    const kq::refl::EnumInfo* enumInfo;
    std::string text;
};

TEST(WatchValues, ValstrTable) {
    const auto& dumpProps = kq::refl::propertiesOf(tDumpSample::staticMetaObject);
    // Enum info is taken from tDumpSample's reflected properties, so the enumeration and set cases
    // use real members.
    const kq::refl::EnumInfo* mode = dumpProps.find("mode")->enumInfo();
    const kq::refl::EnumInfo* options = dumpProps.find("options")->enumInfo();
    QObject object;
    const ValstrCase cases[] = {
        {"empty", std::monostate{}, "int", nullptr, "(blank)"},
        {"text", std::string("pump 1"), "QString", nullptr, "pump 1"},
        {"emptyText", std::string(), "QString", nullptr, "(blank)"},
        {"char", u'x', "QChar", nullptr, "x"},
        {"lines", std::vector<std::string>{"a", "b"}, "QStringList", nullptr, "a\r\nb\r\n"},
        {"noLines", std::vector<std::string>{}, "QStringList", nullptr, "(blank)"},
        {"integer", std::int64_t{-42}, "int", nullptr, "-42"},
        {"zero", std::int64_t{0}, "qlonglong", nullptr, "0"},
        {"colour", TAlphaColor{0xFF00FF00u}, "TAlphaColor", nullptr, "4278255360"},
        {"object", &object, "QObject*", nullptr, "<QObject>"},
        {"noObject", static_cast<QObject*>(nullptr), "QObject*", nullptr, "(blank)"},
        {"enumeration", std::int64_t{2}, "tMode", mode, "mAuto"},
        {"set", std::int64_t{5}, "tOptions", options, "[oRed,oBlue]"},
        {"true", true, "bool", nullptr, "True"},
        {"false", false, "bool", nullptr, "False"},
        {"float", 0.25, "double", nullptr, "0.25"},
        {"bigFloat", 1e20, "double", nullptr, "1E20"},
        {"dateTime", TDateTime(45000.75), "TDateTime", nullptr, "6:00:00 PM"},
        {"midnight", TDateTime(45000.0), "TDateTime", nullptr, "12:00:00 AM"},
        {"beforeTheEpoch", TDateTime(-1.25), "TDateTime", nullptr, "6:00:00 AM"},
        {"dateTimeAsDouble", 0.5, "tdatetime", nullptr, "12:00:00 PM"},
    };
    // Empty values of every kind print "(blank)". Date-times print only the time of day: 45000.75
    // has a fraction of .75 of a day, which is 6 PM; 45000.0 is midnight; and -1.25 gives 6 AM
    // from its .25. With the lower-case type name "tdatetime", a plain double prints the same way.
    for (const auto& c : cases)
        EXPECT_EQ(TWatch::Valstr(c.value, c.typeName, c.enumInfo), c.text) << c.name;
}

TEST_F(Watches, ObjectsAreNamedByTheirNameOrTheirClassAndCount) {
    TWatch watch;
    tWatchedSample named, first, second;
    named.name = "Pump";
    // A non-empty name property is used as the name; otherwise the class name plus a per-class
    // count, with no suffix for the first object and 1 for the second.
    EXPECT_EQ(watch.GetObjName(&named), "Pump");
    EXPECT_EQ(watch.GetObjName(&first), "tWatchedSample");
    EXPECT_EQ(watch.GetObjName(&second), "tWatchedSample1");
    QObject plain;  // no "name" property at all
    EXPECT_EQ(watch.GetObjName(&plain), "QObject");
    // counts is keyed by the lower-case class name, and the named object did not add to it.
    EXPECT_EQ(watch.counts(), (std::map<std::string, int>{{"qobject", 1}, {"twatchedsample", 2}}));
}

TEST_F(Watches, APassReadsTheMarkedPropertiesIntoLines) {
    TWatch watch;
    // Constructing a TWatch logs this line.
    EXPECT_TRUE(logged("TWatch: Watches created"));
    tWatchedSample pump, first, second;
    pump.name = "Pump";
    pump.level = 3;
    pump.ratio = 0.25;
    pump.on = true;
    tBrokenSample broken;
    watch.AddObject(&pump);
    watch.AddObject(&first);
    watch.AddObject(&pump);  // listed once
    watch.AddObject(&broken);
    watch.AddObject(&second);
    // nullptr is ignored: objects() below lists three entries.
    watch.AddObject(nullptr);
    // classes maps each class to its marked properties in declaration order: note is not marked,
    // and the broken class is listed even though its object fails later.
    EXPECT_EQ(watch.classes(),
              (std::map<std::string, QStringList>{{"tBrokenSample", {"level"}},
                                                  {"tWatchedSample", {"level", "ratio", "on"}}}));
    watch.Pass();
    // Lines follow registration order, each object's marked properties in declaration order,
    // prefixed by its GetObjName name; the broken object gives no lines.
    EXPECT_EQ(
        watch.allvalues(),
        (QStringList{"Pump.level=3", "Pump.ratio=0.25", "Pump.on=True", "tWatchedSample.level=0",
                     "tWatchedSample.ratio=0", "tWatchedSample.on=False", "tWatchedSample1.level=0",
                     "tWatchedSample1.ratio=0", "tWatchedSample1.on=False"}));
    EXPECT_EQ(watch.allvaluesObject(0), &pump);
    EXPECT_EQ(watch.allvaluesObject(3), &first);
    EXPECT_EQ(watch.allvaluesObject(9), nullptr);
    // The object that failed was logged and set aside.
    EXPECT_TRUE(logged("TWatch: twatche.execute = sensor gone"));
    EXPECT_TRUE(logged("TWatch: Removals = 1"));
    EXPECT_TRUE(logged("TWatch: Done Removals"));
    const auto objects = watch.objects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].first, &pump);
    EXPECT_EQ(objects[0].second, (QStringList{"level=3", "ratio=0.25", "on=True"}));
    // The pass stamps LastUpdate with a day count no later than today.
    EXPECT_GT(watch.LastUpdate().days, 0);
    EXPECT_LE(watch.LastUpdate().days, TDateTime::now().days);
    // working is false once Pass has returned.
    EXPECT_FALSE(watch.working());

    pump.level = 4;  // a new value replaces its line in place
    watch.Pass();
    EXPECT_EQ(watch.allvalues().first(), "Pump.level=4");
    // Still nine lines: the new value replaced "Pump.level=3" rather than adding a line.
    EXPECT_EQ(watch.allvalues().size(), 9);

    auto* gone = new tWatchedSample;
    watch.AddObject(gone);
    delete gone;  // still registered: counted as an entry without an object at each pass
    watch.Pass();
    watch.Pass();
    // Each of the two passes meets the one dead entry, so the count is 2.
    EXPECT_EQ(watch.nilcount(), 2);

    // RemoveObject reports whether the object was listed, so a second removal answers false.
    EXPECT_TRUE(watch.RemoveObject(&second));
    EXPECT_FALSE(watch.RemoveObject(&second));
    EXPECT_TRUE(watch.clear(false));
    EXPECT_TRUE(watch.allvalues().isEmpty());
    EXPECT_TRUE(watch.objects().empty());
}

TEST_F(Watches, ExcludedClassesAreNeverWatched) {
    TWatch watch;
    // The default exclusion list names one class.
    EXPECT_EQ(watch.ex(), QStringList{"tIPCHecker"});
    watch.setex({"TWATCHEDSAMPLE"});  // letter case ignored
    tWatchedSample sample;
    watch.AddObject(&sample);
    // An excluded object adds neither an entry nor a class.
    EXPECT_TRUE(watch.objects().empty());
    EXPECT_TRUE(watch.classes().empty());
}

// call runs SetVal or ResetVal on a fresh sample; error is the line expected in the log, or
// nullptr when no level-3 record may appear.
struct SetValCase {
    const char* name;
    std::function<bool(TWatch&, tWatchedSample&)> call;
    bool result;
    const char* error;  // logged error line, or nullptr
};

TEST_F(Watches, SetValAndResetValTable) {
    const SetValCase cases[] = {
        {"setInteger",
         [](TWatch& w, tWatchedSample& s) { return w.SetVal(s, "level", std::int64_t{7}); }, true,
         nullptr},
        {"setText",
         [](TWatch& w, tWatchedSample& s) { return w.SetVal(s, "NOTE", std::string("n")); }, true,
         nullptr},
        {"setWrongType",
         [](TWatch& w, tWatchedSample& s) { return w.SetVal(s, "level", std::string("x")); }, false,
         "TWatch: Cannot set val for level"},
        {"setMissing",
         [](TWatch& w, tWatchedSample& s) { return w.SetVal(s, "speed", std::int64_t{1}); }, false,
         "TWatch: Cannot set val for speed"},
        {"resetInteger", [](TWatch& w, tWatchedSample& s) { return w.ResetVal(s, "level"); }, true,
         nullptr},
        {"resetFloat", [](TWatch& w, tWatchedSample& s) { return w.ResetVal(s, "ratio"); }, true,
         nullptr},
        {"resetText", [](TWatch& w, tWatchedSample& s) { return w.ResetVal(s, "note"); }, false,
         nullptr},
        {"resetBoolean", [](TWatch& w, tWatchedSample& s) { return w.ResetVal(s, "on"); }, false,
         nullptr},
        {"resetMissing", [](TWatch& w, tWatchedSample& s) { return w.ResetVal(s, "speed"); }, false,
         nullptr},
    };
    TWatch watch;
    // Property lookup ignores letter case, as "NOTE" shows. ResetVal succeeds for integer and
    // float properties, and answers false without logging an error for text, boolean and missing
    // ones.
    for (const auto& c : cases) {
        // A fresh sample for each case keeps one case's write from affecting the next.
        tWatchedSample sample;
        sample.level = 5;
        sample.ratio = 2.5;
        sample.on = true;
        sink->clear();
        EXPECT_EQ(c.call(watch, sample), c.result) << c.name;
        bool anyError = false;
        // Level 3 marks an error record; a case with no expected error must log none.
        for (const auto& r : sink->records()) anyError = anyError || r.level == 3;
        if (c.error)
            EXPECT_TRUE(logged(c.error)) << c.name;
        else
            EXPECT_FALSE(anyError) << c.name;
    }
    // After the table, confirm the writes reach the fields: SetVal stores 7 and ResetVal sets
    // ratio to zero.
    tWatchedSample sample;
    watch.SetVal(sample, "level", std::int64_t{7});
    EXPECT_EQ(sample.level, 7);
    sample.ratio = 2.5;
    watch.ResetVal(sample, "ratio");
    EXPECT_EQ(sample.ratio, 0.0);
}

struct AddCase {
    const char* name;
    std::function<void(TxLiveWatchesMessage&)> add;
    TxLiveWatch watch;
};

TEST(LiveWatchesMessage, AddFormsTable) {
    const AddCase cases[] = {
        {"text",
         [](TxLiveWatchesMessage& m) { m.Add("Host", "box"); },
         {"Host", "box", TxWatchAlign::Left}},
        {"stdString",
         [](TxLiveWatchesMessage& m) { m.Add("Host", std::string("b"), TxWatchAlign::Center); },
         {"Host", "b", TxWatchAlign::Center}},
        {"integer",
         [](TxLiveWatchesMessage& m) { m.Add("Count", 42, TxWatchAlign::Right); },
         {"Count", "42", TxWatchAlign::Right}},
        {"int64",
         [](TxLiveWatchesMessage& m) { m.Add("Big", std::int64_t{-9000000000}); },
         {"Big", "-9000000000", TxWatchAlign::Left}},
        {"true",
         [](TxLiveWatchesMessage& m) { m.Add("On", true); },
         {"On", "True", TxWatchAlign::Left}},
        {"false",
         [](TxLiveWatchesMessage& m) { m.Add("On", false); },
         {"On", "False", TxWatchAlign::Left}},
        {"double",
         [](TxLiveWatchesMessage& m) { m.Add("Ratio", 2.0 / 3.0, 3, TxWatchAlign::Right); },
         {"Ratio", "0.667", TxWatchAlign::Right}},
        {"doubleNoDecimals",
         [](TxLiveWatchesMessage& m) { m.Add("Ratio", 2.5, 0); },
         {"Ratio", "2", TxWatchAlign::Left}},
        {"doubleNegativeDecimals",
         [](TxLiveWatchesMessage& m) { m.Add("Ratio", 1234.5, -3); },
         {"Ratio", "1234", TxWatchAlign::Left}},
        {"doubleLarge",
         [](TxLiveWatchesMessage& m) { m.Add("Ratio", 1e6, 2); },
         {"Ratio", "1000000.00", TxWatchAlign::Left}},
    };
    // Alignment is Left when omitted. Doubles print with the given number of decimals, and a
    // negative count acts like zero, as 1234.5 with -3 gives "1234". Large values stay in fixed
    // notation without separators.
    for (const auto& c : cases) {
        TxLiveWatchesMessage message;
        c.add(message);
        const auto watches = message.GetWatches();
        ASSERT_EQ(watches.size(), 1u) << c.name;
        EXPECT_EQ(watches[0], c.watch) << c.name;
    }
}

// Adds past kMaxWatches are counted in dropped instead of stored: kMaxWatches+2 adds keep
// kMaxWatches and drop 2.
TEST(LiveWatchesMessage, HoldsAtMostItsBound) {
    TxLiveWatchesMessage message;
    for (std::size_t i = 0; i < TxLiveWatchesMessage::kMaxWatches + 2; ++i) message.Add("n", 1);
    EXPECT_EQ(message.GetWatches().size(), TxLiveWatchesMessage::kMaxWatches);
    EXPECT_EQ(message.dropped(), 2u);
}

// The viewer's reply is cut at the bound, and says so in a last watch of its own.
TEST(LiveWatchesMessage, ACutReplyEndsWithAWatchSayingHowManyWereLeftOut) {
    int subscriber = 0;
    std::size_t added = 0;
    // The handler adds `added` watches, read when the reply is collected, so one subscription
    // serves both counts.
    kq::log::subscribeLiveWatches(&subscriber, [&added](TxLiveWatchesMessage& m) {
        for (std::size_t i = 0; i < added; ++i) m.Add("n" + std::to_string(i), 1);
    });
    for (const std::size_t count :
         {TxLiveWatchesMessage::kMaxWatches, TxLiveWatchesMessage::kMaxWatches + 2}) {
        added = count;
        const auto watches = kq::log::collectLiveWatches();
        if (count <= TxLiveWatchesMessage::kMaxWatches) {
            ASSERT_EQ(watches.size(), count);
            EXPECT_EQ(watches.back().Name, "n" + std::to_string(count - 1));
            continue;
        }
        // Over the bound, kMaxWatches real watches remain and one more explains the cut, giving
        // kMaxWatches+1 in all.
        ASSERT_EQ(watches.size(), TxLiveWatchesMessage::kMaxWatches + 1);
        EXPECT_EQ(watches[TxLiveWatchesMessage::kMaxWatches - 1].Name,
                  "n" + std::to_string(TxLiveWatchesMessage::kMaxWatches - 1));
        EXPECT_EQ(watches.back().Name, kq::log::kCutWatchesName);
        // 2 is the number dropped; the text also states the bound, which this test expects to be
        // 10000.
        EXPECT_EQ(watches.back().Value, "2 more watches left out: a reply holds 10000");
    }
    // Unsubscribes with the same key that was used to subscribe.
    kq::log::unsubscribeLiveWatches(&subscriber);
}

TEST(GetInstancesMessage, SubscribersFillTheEntriesAskedForUpToTheInstanceLimit) {
    const std::uint64_t watched = classHandle(tWatchedSample::staticMetaObject);
    const std::uint64_t other = classHandle(QObject::staticMetaObject);
    int subscriber = 0;
    kq::log::subscribeGetInstances(&subscriber, [&](TxGetInstancesMessage& m) {
        // Each class answers only when the message asks about it.
        if (m.asks(watched)) m.Add("tWatchedSample", watched, 3, {"Pump", "Fan", "Valve"});
        if (m.asks(other)) m.Add("QObject", other, 0, {});
    });
    // With a limit of two, only Pump and Fan of the three names offered are kept, while
    // InstanceCount stays 3.
    zorvLog::SetMaxInstancesPerClass(2);
    TxGetInstancesMessage asked({watched});
    kq::log::collectInstances(asked);
    ASSERT_EQ(asked.Usage.Entries.size(), 1u);
    const TEntry& entry = asked.Usage.Entries[0];
    EXPECT_EQ(entry.ClassName, "tWatchedSample");
    EXPECT_EQ(entry.ClassHandle, watched);
    EXPECT_EQ(entry.InstanceCount, 3);
    EXPECT_EQ(entry.Instances, (std::vector<TInstance>{{"Pump"}, {"Fan"}}));

    TxGetInstancesMessage all;  // no classes named: every class is asked about
    kq::log::collectInstances(all);
    EXPECT_EQ(all.Usage.Entries.size(), 2u);

    kq::log::unsubscribeGetInstances(&subscriber);
    TxGetInstancesMessage none;
    // With no subscriber left, nothing fills the reply.
    kq::log::collectInstances(none);
    EXPECT_TRUE(none.Usage.Entries.empty());
    // Sets the limit to 100 before the test ends.
    zorvLog::SetMaxInstancesPerClass(100);
}

}  // namespace
