#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kq::apptest {

// One program started without a shell, its output going to files. The destructor kills it
// (SIGKILL) when it still runs, so a failing test leaves nothing behind.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Runs the next start under this user and group, without supplementary groups (the test
    // must run as root for that).
    void runAs(uid_t uid, gid_t gid) { runAs_ = std::make_pair(uid, gid); }

    // `env` entries are added to (or replace) this process's environment. False when the
    // start failed.
    bool start(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env, const std::string& workDir,
               const std::string& stdoutFile, const std::string& stderrFile);

    // The exit code once the program has ended within `bound` (128 + n when killed by signal n).
    std::optional<int> waitExit(std::chrono::milliseconds bound);
    bool running();
    void signal(int sig);
    pid_t pid() const { return pid_; }

private:
    bool reap(int options);
    bool startAs(const std::string& program, const std::vector<char*>& argv,
                 const std::vector<char*>& envp, const std::string& workDir,
                 const std::string& stdoutFile, const std::string& stderrFile);

    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    std::optional<std::pair<uid_t, gid_t>> runAs_;
};

// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace kq::apptest
