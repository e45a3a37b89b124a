/*
 * Tests txParams::Parse through a table of item lists and a few focused cases. Names match in any
 * letter case, with or without "--". The first item becomes the command but is also read as a
 * named item, and unknown items are ignored. A numeric value must be a whole in-range number, and
 * a boolean is true whenever present. Other tests cover restart lines split by splitCommandLine,
 * help detection, the help text, and displayCommandLine quoting that splitCommandLine undoes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xlib/services/identity/app_process.h"
#include "xlib/services/identity/txparams.h"

namespace {

// The fields after items are checked only on success. A non-empty error means the case expects a
// failure and nothing else is compared.
struct ParamsCase {
    const char* label;
    std::vector<std::string> items;
    // Expected on success.
    std::string command;
    int sleepms = 0;
    bool noSplash = false;
    std::string error;  // non-empty: the parse must fail with exactly this text
};

class ParamsTable : public ::testing::TestWithParam<ParamsCase> {};

TEST_P(ParamsTable, ParsesByTheCommandLineRules) {
    const ParamsCase& c = GetParam();
    txParams params;
    const kq::services::CommandLineResult r = params.Parse(c.items);
    if (!c.error.empty()) {
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
        return;
    }
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(params.Command(), c.command);
    EXPECT_EQ(params.sleepms(), c.sleepms);
    EXPECT_EQ(params.noSplash(), c.noSplash);
}

const std::string kNumeric = "Parameter \"sleepms\" needs a numeric value";

// ok builds a success case with an empty error; fails builds a failure case whose other expected
// fields keep their defaults.
ParamsCase ok(const char* label, std::vector<std::string> items, std::string command, int sleepms,
              bool noSplash) {
    return {label, std::move(items), std::move(command), sleepms, noSplash, ""};
}
ParamsCase fails(const char* label, std::vector<std::string> items, std::string error) {
    return {label, std::move(items), "", 0, false, std::move(error)};
}

// The lambda turns each label into the test-name suffix, so labels must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParamsTable,
    ::testing::Values(
        ok("dashes", {"sleep", "--sleepms=2000", "--noSplash=1"}, "sleep", 2000, true),
        ok("noDashesFalseValue", {"sleep", "sleepms=2000", "NOSPLASH=0"}, "sleep", 2000, true),
        ok("mixedCaseNoValue", {"sleep", "--SleepMS=2000", "nosplash"}, "sleep", 2000, true),
        ok("nothing", {}, "", 0, false), fails("notNumeric", {"--sleepms=abc"}, kNumeric),
        fails("trailingLetters", {"sleep", "--sleepms=12abc"}, kNumeric),
        fails("outOfRange", {"sleep", "sleepms=99999999999"}, kNumeric),
        fails("bareEquals", {"sleep", "="}, "Not valid commandline \"=\""),
        ok("unknownIgnored", {"run", "foo=bar", "--bar", "x"}, "run", 0, false),
        ok("capitalSleepIsACommandToo", {"Sleep", "--sleepms=3000"}, "Sleep", 3000, false),
        ok("noValueKeepsDefault", {"sleep", "--sleepms", "sleepms="}, "sleep", 0, false),
        ok("negative", {"sleep", "--sleepms=-50"}, "sleep", -50, false),
        ok("firstItemIsAlsoNamed", {"nosplash", "--sleepms=5"}, "nosplash", 5, true),
        ok("lastValueWins", {"x", "sleepms=1", "sleepms=2"}, "x", 2, false)),
    [](const auto& info) { return std::string(info.param.label); });

// A boolean switch is true as soon as it is named, so "=0" and "=false" still set it; noSplash
// stays false because it is absent.
TEST(Params, BooleansAreTrueWhenPresentWhateverTheValue) {
    txParams params;
    ASSERT_TRUE(params.Parse({"x", "Silent=0", "--noHide=0", "SHOW=false"}).ok);
    EXPECT_TRUE(params.Silent());
    EXPECT_TRUE(params.noHide());
    EXPECT_TRUE(params.show());
    EXPECT_FALSE(params.noSplash());
}

TEST(Params, TextValueIsEverythingAfterTheFirstEquals) {
    txParams params;
    // Only the first '=' separates the name, so later '=' signs and spaces stay in the value.
    ASSERT_TRUE(params.Parse({"go", "--FOLDER=/opt/a=b c"}).ok);
    EXPECT_EQ(params.folder(), "/opt/a=b c");
}

// The line a restart after an update passes on: without parameters at the first start, and
// with the first start's parameters in front (the first of them stays the command).
TEST(Params, RestartLines) {
    struct Case {
        std::string line;
        std::string command;
        bool noHide;
    };
    // The first line starts with a space and has no command of its own, so "sleep" becomes the
    // command. The second keeps "run" as the command and adds noHide.
    const Case cases[] = {
        {" sleep --sleepms=1000 nosplash=1", "sleep", false},
        {"run sleep --sleepms=1000 nosplash=1 noHide=1", "run", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        txParams params;
        ASSERT_TRUE(params.Parse(kq::services::splitCommandLine(c.line)).ok);
        EXPECT_EQ(params.Command(), c.command);
        EXPECT_EQ(params.sleepms(), 1000);
        EXPECT_TRUE(params.noSplash());
        EXPECT_EQ(params.noHide(), c.noHide);
    }
}

TEST(Params, HelpSwitch) {
    // "help" and "h" are accepted with zero, one or two dashes and in any case. "helper", a lone
    // "-", "-hx" and three dashes are not.
    for (const char* item : {"help", "--Help", "h", "--H", "-h", "-Help"}) {
        txParams params;
        ASSERT_TRUE(params.Parse({"go", item}).ok);
        EXPECT_TRUE(params.Help()) << item;
    }
    txParams params;
    ASSERT_TRUE(params.Parse({"go", "helper", "-", "-hx", "---h"}).ok);
    EXPECT_FALSE(params.Help());
}

TEST(Params, HelpTextNamesEveryParameter) {
    const std::string text = txParams::HelpText("kq3switch");
    // The help text must begin with the fixed first line checked here, and then name every
    // parameter with its description.
    EXPECT_EQ(text.rfind("JX7\n", 0), 0u) << text;
    for (const char* part :
         {"[command-action]", "Command action.", "--sleepms=<ms>", "sleep time",
          "--folder=<folder>", "Define local install folder.", "--Silent", "--noSplash", "--noHide",
          "--show", "Show apps on start", "Show this documentation"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

TEST(CommandLineText, SplitUndoesTheDisplayQuoting) {
    const std::vector<std::string> items{"a", "b c", "say \"hi\"", "", "x=1"};
    // An item is quoted when it holds a space or a quote or is empty, and inner quotes are
    // doubled, for example say "hi" becomes "say ""hi""". Splitting the line gives back the path
    // followed by every item, including the empty one.
    const std::string line = kq::services::displayCommandLine("/opt/kq 3/app", items);
    EXPECT_EQ(line, "\"/opt/kq 3/app\" a \"b c\" \"say \"\"hi\"\"\" \"\" x=1");
    std::vector<std::string> expected{"/opt/kq 3/app"};
    expected.insert(expected.end(), items.begin(), items.end());
    EXPECT_EQ(kq::services::splitCommandLine(line), expected);
}

}  // namespace
