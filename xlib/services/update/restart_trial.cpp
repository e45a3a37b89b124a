#include "xlib/services/update/restart_trial.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string_view>
#include <thread>

#include "platform/files/bounded_file.h"
#include "platform/text/ascii_text.h"
#include "xlib/services/files/fs_time.h"
#include "xlib/services/update/txappupdatecfg.h"
#include "zorv/client/tlogtest.h"

namespace kq::services {

namespace {

constexpr bool handedOnce(std::string_view name) {
    for (std::string_view variable : kHandedOnceVariables)
        if (variable == name) return true;
    return false;
}
// Never inherited by what a start starts: each goes to the one process it is meant for.
static_assert(handedOnce(kRestartTrialVariable) && handedOnce(kRefusedBuildVariable) &&
              handedOnce(kPlainRestartVariable));

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kLook{50};

tlogtest& log() {
    return zorvCFG("txAppUpdate");
}

std::string freshToken() {
    std::random_device random;
    std::string token = std::to_string(::getpid()) + "-";
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) token.push_back(kHex[random() & 15u]);
    return token;
}

bool writeWhole(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The new build's end, once it has ended (reaped here); nothing while it runs or when it is not
// ours to watch.
std::optional<int> endedWith(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno == ECHILD) return 0;
    return std::nullopt;
}

void end(pid_t pid) {
    if (pid <= 0) return;
    if (::kill(pid, SIGKILL) == 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

// A signal from outside (a stop, a kill), not a fault of the program it ended.
bool isStopSignal(int signal) {
    return signal == SIGTERM || signal == SIGINT || signal == SIGHUP || signal == SIGKILL ||
           signal == SIGQUIT;
}

enum class Verdict { CameUp, NotUp, EndedOnItsOwn, Refused, RefusedPlain, Signalled, Stopped };

// A build at fault is refused: not fetched again until the server has another.
bool atFault(Verdict verdict) {
    return verdict == Verdict::NotUp || verdict == Verdict::EndedOnItsOwn ||
           verdict == Verdict::RefusedPlain;
}

std::string describe(Verdict verdict, std::chrono::milliseconds bound, int status) {
    switch (verdict) {
        case Verdict::NotUp:
            return "not within " + std::to_string(bound.count()) + " ms";
        case Verdict::EndedOnItsOwn:
            return WIFSIGNALED(status) ? "it was ended by signal " +
                                             std::to_string(WTERMSIG(status)) + " before it came up"
                                       : "it ended before it came up";
        case Verdict::Refused:
            return "it refused its command line";
        case Verdict::RefusedPlain:
            return "it refused its command line without the restart parameters";
        case Verdict::Signalled:
            return "it was stopped by signal " + std::to_string(WTERMSIG(status)) +
                   " before it came up";
        case Verdict::Stopped:
            return "this program was asked to stop during the wait";
        case Verdict::CameUp:
            break;
    }
    return {};
}

// Undoes the update in the settings: no update, and the build refused when it is at fault.
void recordRollBack(const RestartTrial& trial, bool refuse) {
    txAppUpdateCFG settings;
    settings.Load();
    if (refuse) {
        settings.setRefusedTime(trial.serverTime);
        settings.setRefusedSize(trial.serverSize);
    }
    // Nothing holds the next update back: UpdateTime goes too.
    if (!settings.UndoUpdate()) {
        log().error("AppUpdate: cannot record the roll-back in the settings",
                    refuse ? "the build is not marked refused" : "the update record stays");
    }
}

}  // namespace

namespace {

// Where the value of a sleepms=N item begins; nothing when the item is not one with a number.
std::optional<std::size_t> sleepValueAt(const std::string& item) {
    std::string text = kq::text::lowerAscii(item);
    std::size_t at = 0;
    if (text.rfind("--", 0) == 0) at = 2;
    static constexpr std::string_view kName = "sleepms=";
    if (text.compare(at, kName.size(), kName) != 0) return std::nullopt;
    at += kName.size();
    if (at == text.size() || text.find_first_not_of("0123456789", at) != std::string::npos) {
        return std::nullopt;
    }
    return at;
}

// The sleep a sleepms=N item asks for; more than kLongestStartSleep for any longer number.
std::optional<std::chrono::milliseconds> sleepOf(const std::string& item) {
    const std::optional<std::size_t> at = sleepValueAt(item);
    if (!at) return std::nullopt;
    std::string digits = item.substr(*at);
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    if (digits.size() > 9) return kLongestStartSleep + std::chrono::milliseconds(1);
    return std::chrono::milliseconds(std::stoll(digits));
}

}  // namespace

std::chrono::milliseconds startSleepOf(const std::vector<std::string>& items) {
    std::chrono::milliseconds sleep{0};
    for (const std::string& item : items) {
        if (const std::optional<std::chrono::milliseconds> asked = sleepOf(item)) {
            sleep = std::max(sleep, *asked);
        }
    }
    return sleep;
}

std::vector<std::string> capStartSleep(std::vector<std::string>& items) {
    std::vector<std::string> capped;
    for (std::string& item : items) {
        const std::optional<std::chrono::milliseconds> asked = sleepOf(item);
        if (!asked || *asked <= kLongestStartSleep) continue;
        capped.push_back(item);
        item = item.substr(0, *sleepValueAt(item)) + std::to_string(kLongestStartSleep.count());
    }
    return capped;
}

std::chrono::milliseconds RestartTrial::bound() const {
    return kRestartTrialBound + std::min(startSleepOf(arguments), kLongestStartSleep);
}

bool recordRestartTrial(RestartTrial& trial, std::string& reason) {
    trial.token = freshToken();
    const int fd = ::open(trial.trialPath.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = "cannot create " + trial.trialPath + ": " + kq::text::ErrorText(errno);
        return false;
    }
    const std::string text = trial.token + "\n";
    bool ok = writeWhole(fd, text);
    int code = errno;
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        code = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        reason = "cannot write " + trial.trialPath + ": " + kq::text::ErrorText(code);
        ::unlink(trial.trialPath.c_str());
        return false;
    }
    syncFolderOf(trial.trialPath);
    return true;
}

void dropRestartTrial(const RestartTrial& trial) {
    ::unlink(trial.trialPath.c_str());
}

bool takeRefusedBuild(TDateTime& serverTime, qint64& size) {
    const char* value = std::getenv(kRefusedBuildVariable);
    const std::string text = value ? value : "";
    long long ms = 0;
    long long bytes = 0;
    if (std::sscanf(text.c_str(), "%lld %lld", &ms, &bytes) != 2 || bytes <= 0) return false;
    serverTime = fromUnixMs(ms);
    size = bytes;
    return true;
}

bool takePlainRestart() {
    return std::getenv(kPlainRestartVariable) != nullptr;
}

std::string restartTrialToken(const std::string& trialPath) {
    // Read at the start on the UI thread: a named pipe or a huge file there must not hold it.
    const kq::files::FileRead read = kq::files::readRegularFile(trialPath, kTrialFileBytes);
    if (!read.ok()) return {};
    std::string token = read.bytes.substr(0, read.bytes.find('\n'));
    if (token.size() > 64) token.clear();  // not one of ours
    return token;
}

bool confirmRestartTrialFile(const std::string& trialPath, const std::string& token) {
    if (token.empty() || restartTrialToken(trialPath) != token) return false;
    // Fails when the old build has just given up (renamed the file away): then it decides.
    return ::unlink(trialPath.c_str()) == 0;
}

TrialOutcome watchRestartTrial(const RestartTrial& trial, std::chrono::milliseconds bound,
                               const StartProgram& start, const std::atomic<bool>* stop) {
    const auto deadline = Clock::now() + bound;
    const std::string decided = trial.trialPath + ".end";
    Verdict verdict = Verdict::NotUp;
    int status = 0;
    for (;;) {
        if (::access(trial.trialPath.c_str(), F_OK) != 0 && errno == ENOENT) {
            return TrialOutcome::CameUp;
        }
        if (stop && stop->load()) {
            verdict = Verdict::Stopped;
            break;
        }
        if (const std::optional<int> ended = endedWith(trial.pid)) {
            status = *ended;
            // The kept build runs with its plain line: a build refusing that is at fault.
            verdict = WIFEXITED(status) && WEXITSTATUS(status) == kCommandLineRefusedStatus
                          ? (trial.arguments == trial.plainArguments ? Verdict::RefusedPlain
                                                                     : Verdict::Refused)
                      : WIFSIGNALED(status) && isStopSignal(WTERMSIG(status))
                          ? Verdict::Signalled
                          : Verdict::EndedOnItsOwn;
            // It may have confirmed just before it ended.
            if (::access(trial.trialPath.c_str(), F_OK) != 0) return TrialOutcome::CameUp;
            break;
        }
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(kLook);
    }
    // The decision: the trial file moves away in one step, or the new build removed it first.
    if (::rename(trial.trialPath.c_str(), decided.c_str()) != 0 && errno == ENOENT) {
        return TrialOutcome::CameUp;
    }
    end(trial.pid);
    log().error("AppUpdate: the new build did not come up", describe(verdict, bound, status));
    std::string reason;
    if (!performSwapStep(SwapStep::PutRunningBuildBack, trial.keptPath, trial.exePath, reason)) {
        log().error("AppUpdate: cannot put the kept build back",
                    trial.keptPath + " to " + trial.exePath + ": " + reason);
        ::unlink(decided.c_str());
        return TrialOutcome::NotPutBack;
    }
    ::unlink(decided.c_str());
    syncFolderOf(trial.exePath);
    const bool refused = atFault(verdict);
    recordRollBack(trial, refused);

    log().Send("AppUpdate: the kept build is back", trial.exePath, xNormal);
    if (verdict == Verdict::Stopped) return TrialOutcome::Stopped;
    const bool plain = verdict == Verdict::Refused;
    EnvironmentChanges environment;
    // The kept build learns of the refusal here too: a settings file that cannot be written
    // would otherwise let it fetch the same build again at once.
    if (refused) {
        environment.push_back({kRefusedBuildVariable, std::to_string(toUnixMs(trial.serverTime)) +
                                                          " " + std::to_string(trial.serverSize)});
    }
    // And of the refused restart parameters: its next restart goes without them, whether or
    // not the settings file can be written.
    if (plain) {
        log().Send("AppUpdate: the restart parameters are dropped for this start and its restart",
                   "the new build refused its command line", xNormal);
        environment.push_back({kPlainRestartVariable, "1"});
    }
    if (start &&
        !start(trial.exePath, plain ? trial.plainArguments : trial.arguments, environment)) {
        log().error("AppUpdate: cannot start the kept build again", trial.exePath);
    }
    return TrialOutcome::PutBack;
}

std::vector<std::string> settleOpenRestartTrial(const std::string& exePath,
                                                const std::string& keptPath,
                                                const std::string& trialPath, bool* keptBuildBack) {
    std::vector<std::string> done;
    if (keptBuildBack) *keptBuildBack = false;
    struct stat st {};
    if (::lstat(trialPath.c_str(), &st) != 0) return done;
    done.push_back("found the restart trial " + trialPath +
                   " open: its new build did not confirm and its old build is gone");
    std::string reason;
    if (!regularFileExists(keptPath)) {
        done.push_back("no kept build at " + keptPath + ": the program at " + exePath + " stays");
    } else if (performSwapStep(SwapStep::PutRunningBuildBack, keptPath, exePath, reason)) {
        syncFolderOf(exePath);
        done.push_back("put the kept build " + keptPath + " back at " + exePath);
        if (keptBuildBack) *keptBuildBack = true;
    } else {
        done.push_back("cannot put the kept build " + keptPath + " back at " + exePath + ": " +
                       reason);
    }
    ::unlink(trialPath.c_str());
    return done;
}

// ---- stop signals during the wait -------------------------------------------------------------

namespace {

std::atomic<bool> gStopRequested{false};
struct sigaction gBefore[3];
constexpr int kStopSignals[3] = {SIGTERM, SIGINT, SIGHUP};

void onStopSignal(int) {
    gStopRequested.store(true);
}

}  // namespace

TrialStopSignals::TrialStopSignals() {
    gStopRequested.store(false);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &action, &gBefore[i]);
}

TrialStopSignals::~TrialStopSignals() {
    for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &gBefore[i], nullptr);
}

const std::atomic<bool>* TrialStopSignals::stopRequested() const {
    return &gStopRequested;
}

}  // namespace kq::services
