#pragma once

#include <sys/types.h>

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/reflection/tdatetime.h"
#include "xlib/services/identity/process_spawn.h"
#include "xlib/services/update/update_files.h"

// The restart into a new build, on trial until that build has come up (its main window shown,
// its event loop running). The trial lives beside the program, not in the settings file, which
// may be read-only:
//  - before the restart the old build writes the trial file (the program's path with the
//    extension ".temp.trial"), whose first line is a token, and gives the new build the token in
//    the environment variable KQ3_RESTART_TRIAL; a trial that cannot be written means no restart;
//  - the new build, once up, removes the trial file when its token is the one it was given;
//  - the old build, on its way out, waits for that while it holds the folder's update lock. When
//    it gives up (time, the new build ended, a stop signal) it first renames the trial file away,
//    so the decision is one step: a new build that removes the file after that has lost.
// A start that finds the trial file while no process holds the update lock acts on it: the new
// build did not confirm, so the kept build goes back.
namespace kq::services {

inline constexpr const char* kRestartTrialVariable = "KQ3_RESTART_TRIAL";
// Given to the kept build started again after a refused trial: "<server time, Unix ms> <size>"
// of the refused build, which that start remembers even when the settings cannot be saved.
inline constexpr const char* kRefusedBuildVariable = "KQ3_REFUSED_BUILD";

// Given to the kept build started again after its new build refused its command line: that
// start's own restarts go without the settings' restart parameters too, or the next restart
// would bring the same refusal back (and the same roll-back, for ever).
inline constexpr const char* kPlainRestartVariable = "KQ3_PLAIN_RESTART";

// The most a trial file may hold: a token and its newline, with room to spare.
inline constexpr std::size_t kTrialFileBytes = 256;

// How long a new build gets to come up after the restart, beyond the start sleep it is asked for.
inline constexpr std::chrono::milliseconds kRestartTrialBound{30000};
// The longest start sleep a trial waits for on top of kRestartTrialBound.
inline constexpr std::chrono::milliseconds kLongestStartSleep{120000};
// What a program ends with when it refuses its command line.
inline constexpr int kCommandLineRefusedStatus = 2;

struct RestartTrial {
    pid_t pid = 0;                       // the new build's process; 0 when not known
    std::string exePath;                 // the program's path, the new build there now
    std::string keptPath;                // the build that ran before, kept beside it
    std::string trialPath;               // the trial file
    std::string token;                   // written in the trial file, given to the new build
    std::vector<std::string> arguments;  // of the restart; to start the kept build again
    // The same without the settings' restart parameters: when the new build refused its command
    // line, the kept build would refuse it too.
    std::vector<std::string> plainArguments;
    TDateTime serverTime;   // the new build's server record: refused when it
    qint64 serverSize = 0;  // does not come up
    // The folder's update lock, held until the trial is decided (shared by the copies).
    std::shared_ptr<UpdateFolderLock> lock;

    // The bound for the new build to come up: kRestartTrialBound and the start sleep the
    // arguments ask for (startSleepOf), at most kLongestStartSleep of it.
    std::chrono::milliseconds bound() const;
};

// The start sleep that command-line items may ask for: the longest sleepms=N among them (with or
// without "--", any letter case), wherever it stands, whatever the command: a new build may read
// its line otherwise than this one. Zero when none asks.
std::chrono::milliseconds startSleepOf(const std::vector<std::string>& items);
// Sets every sleepms=N above kLongestStartSleep to that, so a trial's bound covers the start
// sleep and a good build is not refused for its own sleep. Answers the items as they were.
std::vector<std::string> capStartSleep(std::vector<std::string>& items);

enum class TrialOutcome {
    CameUp,      // the new build removed the trial file in time
    PutBack,     // it did not: the kept build is back at the program's path and started again
    Stopped,     // a stop came during the wait: the kept build is back, nothing started
    NotPutBack,  // it did not, and the kept build could not be put back (logged)
};

// Writes the trial file (a fresh token in `trial`); false with `reason` when it cannot be
// written whole (a full disk, a read-only folder), and then no file is left.
bool recordRestartTrial(RestartTrial& trial, std::string& reason);
// Removes the trial file of a restart that did not happen.
void dropRestartTrial(const RestartTrial& trial);

// Starts the program at `exe` with `arguments` and the environment changes (spawnProcess);
// false when that failed.
using StartProgram =
    std::function<bool(const std::string& exe, const std::vector<std::string>& arguments,
                       const EnvironmentChanges& environment)>;

// Waits until the new build removes the trial file, at most `bound`, looking at `stop` (a stop
// signal) meanwhile. When the new build ends first, does not come up in time or the stop comes:
// the new build is killed, the kept build is renamed over the program's path and the settings
// record no update (WasUpdated and UpdateTime cleared; saved when the file can be written).
// The new build is refused (not fetched again until the server has another) only when it is at
// fault: it ended on its own without coming up, or did not come up in time; a signal that ended
// it or a command line it refused is a failure of this attempt, except a command line without the
// restart parameters (the kept build's own), which is the build's fault. Then `start` runs the
// kept build again, except after a stop; when the new build refused its command line, without
// the restart parameters and with KQ3_PLAIN_RESTART set, so its next restart goes without them
// too. Needs the settings layer.
TrialOutcome watchRestartTrial(const RestartTrial& trial, std::chrono::milliseconds bound,
                               const StartProgram& start, const std::atomic<bool>* stop = nullptr);

// In the new build, once it has come up: ends the trial at `trialPath` when it is the one named
// by `token`. True when it did.
bool confirmRestartTrialFile(const std::string& trialPath, const std::string& token);

// The refused build that KQ3_REFUSED_BUILD names; false when it names none. The environment
// is only read: spawnProcess does not pass the variable on.
bool takeRefusedBuild(TDateTime& serverTime, qint64& size);

// Whether KQ3_PLAIN_RESTART is set (only read, as KQ3_REFUSED_BUILD).
bool takePlainRestart();

// The token of the trial file at `trialPath`: its first line; empty when there is none or it is
// not a regular file of at most kTrialFileBytes (a named pipe there does not block).
std::string restartTrialToken(const std::string& trialPath);

// A start that holds the update lock and finds the trial file (its old build gone without
// deciding, its new build not confirmed): the kept build goes back over the program's path and
// the trial file goes. Answers a line per thing done; none when there was no trial file.
// `keptBuildBack`, when given, tells whether the kept build went back.
std::vector<std::string> settleOpenRestartTrial(const std::string& exePath,
                                                const std::string& keptPath,
                                                const std::string& trialPath,
                                                bool* keptBuildBack = nullptr);

// While it lives, SIGTERM, SIGINT and SIGHUP set stopRequested() instead of ending the process:
// the trial wait rolls back first. The handlers before it come back when it goes. One at a time.
class TrialStopSignals {
public:
    TrialStopSignals();
    ~TrialStopSignals();
    TrialStopSignals(const TrialStopSignals&) = delete;
    TrialStopSignals& operator=(const TrialStopSignals&) = delete;
    const std::atomic<bool>* stopRequested() const;
};

}  // namespace kq::services
