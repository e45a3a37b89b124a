// What a process started with kq::services::spawnProcess gets in its environment.
#include "xlib/services/identity/process_spawn.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fakes/temp_folder.h"
#include "support/child_environment.h"

namespace {

using kq::services::EnvironmentChanges;
using Variables = std::map<std::string, std::string>;

// The variables of `environment` whose names begin with KQ3_ or KQ_SPAWN_.
Variables ours(const Variables& environment) {
    Variables picked;
    for (const auto& [name, value] : environment) {
        if (name.rfind("KQ3_", 0) == 0 || name.rfind("KQ_SPAWN_", 0) == 0) picked[name] = value;
    }
    return picked;
}

class Spawn : public ::testing::Test {
protected:
    // This process's own, as a start of the program after a restart may have them.
    void SetUp() override {
        for (const auto& [name, value] : inherited_) ::setenv(name.c_str(), value.c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : inherited_) ::unsetenv(name.c_str());
    }

    const Variables inherited_ = {{"KQ3_RESTART_TRIAL", "the token this start was given"},
                                  {"KQ3_REFUSED_BUILD", "1714558890123 4096"},
                                  {"KQ3_PLAIN_RESTART", "1"},
                                  {"KQ_SPAWN_KEPT", "passed on"},
                                  {"KQ_SPAWN_CHANGED", "before"},
                                  {"KQ_SPAWN_REMOVED", "not for the child"}};
    kq::fakes::TempFolder folder_{"kq-spawn"};
};

// The child gets exactly the variables set for it, this process's others but the removed ones,
// and none of the handed-once ones that this process was given; this process's stay as they were.
TEST_F(Spawn, TheChildGetsTheSetVariablesAndNotTheHandedOnceOnes) {
    struct Case {
        std::string name;
        EnvironmentChanges changes;
        Variables seen;
    };
    const std::vector<Case> cases = {
        {"no changes",
         {},
         {{"KQ_SPAWN_KEPT", "passed on"},
          {"KQ_SPAWN_CHANGED", "before"},
          {"KQ_SPAWN_REMOVED", "not for the child"}}},
        {"set, changed and removed",
         {{"KQ3_RESTART_TRIAL", "the next one's token"},
          {"KQ_SPAWN_CHANGED", "after = with blanks"},
          {"KQ_SPAWN_REMOVED", std::nullopt},
          {"KQ_SPAWN_NEW", ""}},
         {{"KQ3_RESTART_TRIAL", "the next one's token"},
          {"KQ_SPAWN_KEPT", "passed on"},
          {"KQ_SPAWN_CHANGED", "after = with blanks"},
          {"KQ_SPAWN_NEW", ""}}},
        {"the other two handed on",
         {{"KQ3_REFUSED_BUILD", "1 2"}, {"KQ3_PLAIN_RESTART", "1"}},
         {{"KQ3_REFUSED_BUILD", "1 2"},
          {"KQ3_PLAIN_RESTART", "1"},
          {"KQ_SPAWN_KEPT", "passed on"},
          {"KQ_SPAWN_CHANGED", "before"},
          {"KQ_SPAWN_REMOVED", "not for the child"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Variables seen = childEnvironment(folder_ / "env.txt", c.changes);
        ASSERT_FALSE(seen.empty()) << "the child did not run";
        EXPECT_EQ(ours(seen), c.seen);
        EXPECT_EQ(seen.count("PATH"), 1u);
        for (const auto& [name, value] : inherited_)
            EXPECT_STREQ(::getenv(name.c_str()), value.c_str());
    }
}

TEST_F(Spawn, AChangeWithoutAVariableNameIsRefused) {
    for (const std::string& name : {std::string(), std::string("A=B")}) {
        const kq::services::SpawnResult started =
            kq::services::spawnProcess("/bin/true", {}, "", {{name, "x"}});
        EXPECT_FALSE(started.ok()) << name;
        EXPECT_EQ(started.pid, -1);
    }
}

}  // namespace
