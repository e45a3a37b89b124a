/*
 * Checks how ObjectToJson turns reflected objects into JSON text and how zorvOf hands out
 * per-object loggers. The dump tests compare whole strings built from kOwnMembers and
 * kBaseMembers, so member order is part of what they check. The logger tests register classes with
 * addPerObjectClass, which lasts for the whole process. They then check which logger each object
 * gets, the numbered OwnerClass it carries, the config entry it shares, and that it lets go of its
 * owner once the object is destroyed.
 */
#include "zorv/client/object_dump.h"

#include <gtest/gtest.h>

#include "tests/zorv/client/dump_sample.h"
#include "zorv/client/tlogcfg.h"
#include "zorv/client/tlogtest.h"

using kq::log::addPerObjectClass;
using kq::log::logConfig;
using kq::log::zorvOf;

namespace {

const std::string kOwnMembers =
    "\"text\" : \"a\\\"b\\\\c\\t\\u00e9\", \"on\" : \"True\", \"ratio\" : \"0.25\", "
    "\"big\" : \"-9000000000\", \"when\" : \"3/5/2024 12:00:00 PM\", "
    "\"colour\" : \"4294901760\", \"mode\" : \"mAuto\", \"options\" : \"[oRed,oBlue]\", "
    "\"lines\" : \"x,\\\"y z\\\"\"";
// The ancestor's members; every expected dump appends them after the object's own members and its
// child link.
const std::string kBaseMembers = "\"baseValue\" : \"7\", \"name\" : \"base\"";

// setObjectName fills Qt's own objectName property, which must not show up in the dump. A null
// child pointer is written as the text "(empty)".
TEST(ObjectDump, OwnPropertiesFirstThenAncestorsWithoutQtOrPublicOnly) {
    tDumpSample sample;
    sample.setObjectName("not dumped");
    EXPECT_EQ(ObjectToJson(sample), "{ \"@Class\" : \"tDumpSample\", " + kOwnMembers +
                                        ", \"child\" : \"(empty)\", " + kBaseMembers + " }");
}

// baseValue appears only once, after own, in the ancestor's slot rather than among the redeclaring
// class's members.
TEST(ObjectDump, ARedeclaredPropertyKeepsThePlaceWhereItWasFirstDeclared) {
    tDumpRedeclared object;
    EXPECT_EQ(ObjectToJson(object),
              "{ \"@Class\" : \"tDumpRedeclared\", \"own\" : \"mine\", \"baseValue\" : \"14\", "
              "\"name\" : \"base\" }");
}

// The link back to top is written as a "(class @ address)" placeholder instead of a second dump,
// so the output stops after two levels.
TEST(ObjectDump, NestsChildrenAndNamesObjectsSeenBefore) {
    tDumpSample top, child;
    top.child = &child;
    child.child = &top;  // a cycle must not recurse
    std::string json = ObjectToJson(top);
    // 24 bytes hold the 16 hex digits plus the terminator. %016llX zero-pads and upper-cases,
    // matching the address form in the placeholder.
    char addr[24];
    std::snprintf(addr, sizeof addr, "%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&top)));
    std::string nested = "{ \"@Class\" : \"tDumpSample\", " + kOwnMembers +
                         ", \"child\" : \"(tDumpSample @ " + addr + ")\", " + kBaseMembers + " }";
    EXPECT_EQ(json, "{ \"@Class\" : \"tDumpSample\", " + kOwnMembers + ", \"child\" : " + nested +
                        ", " + kBaseMembers + " }");
}

TEST(ObjectDump, StopsNestingAtTheLimit) {
    // A chain of six: levels 1..5 are dumped, the sixth object is left out entirely.
    tDumpSample chain[6];
    // Only five links are set (0 to 1 up to 4 to 5), so chain[5] keeps a null child.
    for (int i = 0; i < 5; ++i) chain[i].child = &chain[i + 1];
    std::string json = ObjectToJson(chain[0], 5);
    std::size_t classes = 0;
    // Advancing at by one after each hit makes the next find start past the match, so each
    // "@Class" is counted once.
    for (std::size_t at = 0; (at = json.find("@Class", at)) != std::string::npos; ++at) ++classes;
    EXPECT_EQ(classes, 5u);
    // chain[4]'s child is left out rather than written as "(empty)". chain[5] itself is never
    // dumped, so its own null child adds no "(empty)" either.
    EXPECT_EQ(json.find("(empty)"), std::string::npos);  // dropped, not dumped as a null link
    // With a limit of 1 only the top object is dumped, and its child member is dropped entirely.
    EXPECT_EQ(ObjectToJson(chain[0], 1).find("\"child\""), std::string::npos);
}

// The class name is matched without case, so "TDUMPSAMPLE" registers tDumpSample. Each instance
// gets its own logger, numbered in the order zorvOf first sees it (a, then b), and both share the
// class's config entry. tDumpBase is not listed, so it gets the ordinary class logger with no
// owner.
TEST(PerObjectLoggers, ListedClassesGetOneLoggerPerObjectSharingTheClassEntry) {
    tDumpSample a, b;
    tDumpBase other;
    addPerObjectClass("TDUMPSAMPLE");  // matched without case
    auto& la = zorvOf(a);
    auto& lb = zorvOf(b);
    EXPECT_NE(&la, &lb);
    EXPECT_EQ(&la, &zorvOf(a));
    EXPECT_EQ(la.OwnerClass(), "tDumpSample.0");
    EXPECT_EQ(lb.OwnerClass(), "tDumpSample.1");
    EXPECT_EQ(lb.ownerObject(), &b);
    EXPECT_EQ(zorvOf(other).ownerObject(), nullptr);
    EXPECT_EQ(la.MyCFG(), lb.MyCFG());
    EXPECT_EQ(la.MyCFG(), &logConfig().GetClass("tDumpSample"));
    EXPECT_EQ(&zorvOf(other), &zorvCFG("tDumpBase"));
}

// rfind with position 0 is a prefix test. The logger's dump nests its owner object and its config
// entry as full objects.
TEST(PerObjectLoggers, ADumpOfALoggerCarriesItsOwnerObjectAndItsEntry) {
    tDumpSample owner;
    owner.name = "pump";
    addPerObjectClass("tDumpSample");
    tlogtest& logger = zorvOf(owner);
    const std::string json = ObjectToJson(logger);
    EXPECT_EQ(json.rfind("{ \"@Class\" : \"tlogtest\", ", 0), 0u) << json;
    EXPECT_NE(json.find("\"ownerObject\" : { \"@Class\" : \"tDumpSample\", "), std::string::npos)
        << json;
    EXPECT_NE(json.find("\"name\" : \"pump\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"MyCFG\" : { \"@Class\" : \"tLogClassCFG\", \"enable\" : \"True\", "
                        "\"OwnerClass\" : \"tDumpSample\""),
              std::string::npos)
        << json;

    // A class logger has no owner object.
    const std::string classLogger = ObjectToJson(zorvCFG("DumpedClassLogger"));
    // A class logger made by name has no owner object, so the owner is written as "(empty)".
    EXPECT_NE(classLogger.find("\"ownerObject\" : \"(empty)\""), std::string::npos) << classLogger;
    EXPECT_NE(classLogger.find("\"OwnerClass\" : \"DumpedClassLogger\""), std::string::npos);
}

// A per-object logger outlives its object without touching it: its dump shows no owner (under
// AddressSanitizer a read of the freed object would stop the test), and another object made at
// the same address, of another class, gets a logger of its own.
TEST(PerObjectLoggers, AnObjectsLoggerLetsGoOfItAndANewObjectThereGetsItsOwn) {
    // Both classes are registered here so the test does not depend on earlier tests having run.
    addPerObjectClass("tDumpSample");
    addPerObjectClass("tDumpOther");

    auto* owner = new tDumpSample;
    owner->name = "pump";
    tlogtest& first = zorvOf(*owner);
    ASSERT_EQ(first.ownerObject(), owner);
    delete owner;
    // Deleting the owner clears the logger's pointer. The dump must then not read the freed
    // object; its "pump" name must be absent.
    EXPECT_EQ(first.ownerObject(), nullptr);
    const std::string dump = ObjectToJson(first);
    EXPECT_NE(dump.find("\"ownerObject\" : \"(empty)\""), std::string::npos) << dump;
    EXPECT_EQ(dump.find("pump"), std::string::npos) << dump;

    // Raw storage aligned for tDumpSample lets two objects of different classes be built at one
    // address in turn; the static_assert guarantees tDumpOther fits.
    alignas(tDumpSample) unsigned char room[sizeof(tDumpSample)];
    static_assert(sizeof(tDumpOther) <= sizeof(tDumpSample));
    auto* before = new (room) tDumpSample;
    tlogtest& beforeLogger = zorvOf(*before);
    before->~tDumpSample();
    auto* after = new (room) tDumpOther;
    // The rest of the test only means something if both objects really share the address.
    ASSERT_EQ(static_cast<void*>(after), static_cast<void*>(before));
    tlogtest& afterLogger = zorvOf(*after);
    // Even though the address is the same, the new object of another class gets a fresh logger,
    // named after its own class.
    EXPECT_NE(&afterLogger, &beforeLogger);
    EXPECT_EQ(afterLogger.OwnerClass().rfind("tDumpOther.", 0), 0u) << afterLogger.OwnerClass();
    EXPECT_EQ(afterLogger.ownerObject(), after);
    EXPECT_EQ(beforeLogger.ownerObject(), nullptr);
    EXPECT_EQ(&zorvOf(*after), &afterLogger);  // found again while the object lives
    // Placement-new objects must be destroyed by hand; the storage itself lives on the stack.
    after->~tDumpOther();
}

}  // namespace
