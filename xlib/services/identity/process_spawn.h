#pragma once

#include <sys/types.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kq::services {

struct SpawnResult {
    pid_t pid = -1;     // the new process when it started
    std::string error;  // why it did not start; empty on success

    bool ok() const { return error.empty(); }
};

// A variable of the new process's environment: set to `value`, or left out when it has none.
struct EnvironmentChange {
    std::string name;
    std::optional<std::string> value;
};
using EnvironmentChanges = std::vector<EnvironmentChange>;

// Variables that one start of the program hands to the one process it starts, never further:
// a new process gets them only from its list of changes, not from this process's environment.
// (The restart trial's token, a refused build, a restart without the restart parameters.)
inline constexpr std::array<std::string_view, 3> kHandedOnceVariables = {
    "KQ3_RESTART_TRIAL", "KQ3_REFUSED_BUILD", "KQ3_PLAIN_RESTART"};

// Starts `exe` with the argument vector {exe, args...} in `folder`, without a shell, so items
// keep their blanks and quotes; empty items are dropped. The new process gets this process's
// environment with `environment`'s changes (and without kHandedOnceVariables unless they are
// set there), default signal handling and no inherited descriptors beyond 0, 1 and 2. The
// environment is built apart and handed over: this process's own is never changed, as other
// threads read it. The new process is not waited for. A start that fails (missing or
// non-executable file, bad folder, a change without a name or with "=" in it) is reported.
SpawnResult spawnProcess(const std::string& exe, const std::vector<std::string>& args,
                         const std::string& folder, const EnvironmentChanges& environment = {});

}  // namespace kq::services
