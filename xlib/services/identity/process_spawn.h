#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kq::services {

struct SpawnResult {
    pid_t pid = -1;     // the new process when it started
    std::string error;  // why it did not start; empty on success

    bool ok() const { return error.empty(); }
};

// Starts `exe` with the argument vector {exe, args...} in `folder`, without a shell, so items
// keep their blanks and quotes; empty items are dropped. The new process gets this process's
// environment, default signal handling and no inherited descriptors beyond 0, 1 and 2. It is
// not waited for. A start that fails (missing or non-executable file, bad folder) is reported.
SpawnResult spawnProcess(const std::string& exe, const std::vector<std::string>& args,
                         const std::string& folder);

}  // namespace kq::services
