// Text that is not JSON inside a value, named where it stands; dictionaries of many keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/reflection/class_registry.h"
#include "x_kinds_classes.h"
#include "xlib/json/properties/x_persistence.h"
#include "xlib/json/properties/x_reader.h"

namespace {

// The items the readers make are made by class name.
class XBoundsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kq::refl::classRegistry().add<tXPart>();
        kq::refl::classRegistry().add<tXNested>();
    }
};
using XMalformedValueTest = XBoundsTest;
using XDictionaryTest = XBoundsTest;

// Reads `json` into `object` the way a settings file is read; answers the failure's message.
std::string ReadFailure(QObject& object, const std::string& json) {
    // The test texts carry no type member, so the setting is cleared. An empty answer means
    // nothing was thrown.
    XPersistence run;
    run.ClassTypeVariable.clear();
    try {
        run.LoadSettingsFromStream(&object, json);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

struct MalformedCase {
    const char* what;
    std::string json;
    std::string message;
};

TEST_F(XMalformedValueTest, TheTokenAndItsPathAreReported) {
    // Each message gives the path as root.Member, then the offending token, then the reason. A
    // text that ends where a value is due names its token "the end of the text". A string cut
    // short shows its opening quote and what followed it.
    const std::vector<MalformedCase> cases = {
        {"a word that is no keyword inside a list", R"({"Weights":[1,NAN,2],"Tail":5})",
         "root.Weights: NAN: Value expected but invalid character found"},
        {"the same for a scalar", R"({"Tail":NAN})",
         "root.Tail: NAN: Value expected but invalid character found"},
        {"a keyword cut short", R"({"Names":["a",tru]})",
         "root.Names: tru: Value expected but invalid character found"},
        {"a missing comma between list items", R"({"Things":[{"name":"x"} {"name":"y"}]})",
         "root.Things: {: Unterminated array"},
        {"a missing comma between members of an item",
         R"({"Hosts":[{"a":{"port":1 "host":"x"}}],"Tail":5})",
         R"(root.Hosts: "host": Unterminated object)"},
        {"the text ends inside a string", R"({"Names":["a","b)",
         R"(root.Names: "b: End of JSON input reached.)"},
        {"the text ends after a comma", R"({"Ports":[1,)",
         "root.Ports: the end of the text: Value expected but invalid character found"},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.what);
        tXKinds kinds;
        EXPECT_EQ(ReadFailure(kinds, c.json), c.message);
        EXPECT_EQ(kinds.m_tail, 0);  // nothing after the fault is read
    }
}

// A string inside a number list is a value that does not fit, not a syntax fault. So nothing is
// thrown and Tail is still read as 5.
TEST_F(XMalformedValueTest, AValueThatOnlyDoesNotFitStillLetsTheReadGoOn) {
    tXKinds kinds;
    EXPECT_EQ(ReadFailure(kinds, R"({"Weights":[1,"x"],"Tail":5})"), "");
    EXPECT_EQ(kinds.m_tail, 5);
}

TEST_F(XDictionaryTest, ManyKeysAreReadAndARepeatedOneIsFound) {
    // All 20000 keys are kept in order, since the last one is k19999, and a lookup finds k777 with
    // port 777.
    constexpr int kKeys = 20000;
    std::string json = R"({"Hosts":[)";
    for (int i = 0; i < kKeys; ++i) {
        if (i) json += ',';
        json += R"({"k)" + std::to_string(i) + R"(":{"port":)" + std::to_string(i) + "}}";
    }
    tXKinds kinds;
    EXPECT_EQ(ReadFailure(kinds, json + "]}"), "");
    ASSERT_EQ(kinds.m_hosts.count(), kKeys);
    EXPECT_EQ(kinds.m_hosts.keyAt(kKeys - 1), "k" + QString::number(kKeys - 1));
    EXPECT_EQ(kinds.m_hosts.value("k777")->m_port, 777);

    // The first key again at the very end: the whole value fails, the dictionary stays.
    XPersistence run;
    run.ClassTypeVariable.clear();
    // AMLoadSettingsFromStream answers trace lines instead of throwing, which is why Tail can be
    // checked as 2 after the failed member.
    const auto trace = run.AMLoadSettingsFromStream(&kinds, 1, {}, true, false, false, true,
                                                    json + R"(,{"k0":{}}],"Tail":2})");
    bool failed = false;
    // The whole FAIL line is compared, so it must name the member, the repeated key and the place
    // where the failure was raised.
    for (const std::string& line : trace)
        failed |= line == R"(FAIL Hosts (Duplicate dictionary key "k0")  xreader.readproperty)";
    EXPECT_TRUE(failed);
    EXPECT_EQ(kinds.m_hosts.count(), kKeys);
    EXPECT_EQ(kinds.m_tail, 2);
}

}  // namespace
