#pragma once

#include <sys/types.h>

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/reflection/tdatetime.h"

// The restart into a new build, on trial until that build has come up: the new build clears
// "RestartTrial" in the update settings once its event loop runs; the old build, on its way out,
// waits for that, and puts itself back when the new one does not come up.
namespace kq::services {

// How long a new build gets to come up after the restart.
inline constexpr std::chrono::milliseconds kRestartTrialBound{30000};

struct RestartTrial {
    pid_t pid = 0;                       // the new build's process; 0 when not known
    std::string exePath;                 // the program's path, the new build there now
    std::string keptPath;                // the build that ran before, kept beside it
    std::vector<std::string> arguments;  // to start the kept build again
    TDateTime serverTime;                // the new build's server record: refused when it
    qint64 serverSize = 0;               // does not come up
};

enum class TrialOutcome {
    CameUp,      // the new build cleared RestartTrial in time
    PutBack,     // it did not: the kept build is back at the program's path and started again
    NotPutBack,  // it did not, and the kept build could not be put back (logged)
};

// Starts the program at `exe` with `arguments`; false when that failed.
using StartProgram =
    std::function<bool(const std::string& exe, const std::vector<std::string>& arguments)>;

// Waits until the settings file (CFG/(txAppUpdateCFG).json) no longer says RestartTrial, at most
// `bound`. When the new build ends first or does not come up in time, it is killed, the kept
// build is renamed over the program's path, the settings record the new build as refused (and
// no update: WasUpdated and UpdateTime cleared), and `start` runs the kept build again. Needs the
// settings layer.
TrialOutcome watchRestartTrial(const RestartTrial& trial, std::chrono::milliseconds bound,
                               const StartProgram& start);

}  // namespace kq::services
