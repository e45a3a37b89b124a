/*
 * Starts a test program with a merged environment, stdin from /dev/null, and stdout and stderr
 * truncated into files. start uses posix_spawn unless runAs has set a user; then startAs forks and
 * drops to that user and group before execve. reap alone stores the exit status in exitCode_.
 * waitExit, running and signal all poll through it with WNOHANG, and the destructor kills and
 * waits only while no code has been collected.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace kq::apptest {

ChildProcess::~ChildProcess() {
    // pid_ > 0 rules out a child that never started. A reaped child is skipped because its pid may
    // already belong to another process.
    if (pid_ > 0 && !exitCode_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, const std::string& workDir,
                         const std::string& stdoutFile, const std::string& stderrFile) {
    std::map<std::string, std::string> merged;
    // The parent's environment is copied first, so `env` entries assigned afterwards replace
    // variables of the same name. Items without '=' are dropped.
    for (char** e = environ; *e; ++e) {
        const std::string item = *e;
        const auto eq = item.find('=');
        if (eq != std::string::npos) merged[item.substr(0, eq)] = item.substr(eq + 1);
    }
    for (const auto& [name, value] : env) merged[name] = value;
    std::vector<std::string> envItems;
    for (const auto& [name, value] : merged) envItems.push_back(name + "=" + value);

    // argv and envp point into program, args and envItems, which must stay alive until the spawn
    // or exec. The const_cast is there because those interfaces take arrays of non-const char*.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : envItems) envp.push_back(e.data());
    envp.push_back(nullptr);

    if (runAs_) return startAs(program, argv, envp, workDir, stdoutFile, stderrFile);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // File actions run in order, so the opens come before the chdir. Relative output paths
    // therefore resolve against the parent's directory, not workDir.
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn leaves pid_ at -1, so reap, running and the destructor treat the child as
    // absent.
    if (rc != 0) pid_ = -1;
    return rc == 0;
}

// fork and exec, for a start under another user: posix_spawn cannot change the user. Between
// the two only plain system calls run (the library's set*id would look for the parent's other
// threads), as befits the child of a threaded process.
bool ChildProcess::startAs(const std::string& program, const std::vector<char*>& argv,
                           const std::vector<char*>& envp, const std::string& workDir,
                           const std::string& stdoutFile, const std::string& stderrFile) {
    const auto [uid, gid] = *runAs_;
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Groups and gid must change while still privileged, before setuid gives that up. A
        // failure before exec exits with 126 and a failed exec with 127, so waitExit reports them
        // as ordinary codes.
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0 || ::chdir(workDir.c_str()) != 0 ||
            ::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setgid, gid) != 0 ||
            ::syscall(SYS_setuid, uid) != 0) {
            ::_exit(126);
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    pid_ = pid;
    return true;
}

bool ChildProcess::reap(int options) {
    if (exitCode_) return true;
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, options);
    // With WNOHANG, waitpid gives 0 while the child runs and -1 on error. Both leave exitCode_
    // unset.
    if (r != pid_) return false;
    // For example, a child killed by SIGKILL (9) reports 137.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

std::optional<int> ChildProcess::waitExit(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!reap(WNOHANG)) {
        // The pid_ check makes a never-started child return at once instead of waiting out the
        // bound. Polling every 20 ms can notice an exit up to that much late.
        if (pid_ <= 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exitCode_;
}

bool ChildProcess::running() {
    // reap runs as a side effect here, so a finished child is collected and counts as not running.
    return pid_ > 0 && !reap(WNOHANG);
}

void ChildProcess::signal(int sig) {
    // Checking running first means a child already reaped is not signalled through its old pid.
    if (running()) ::kill(pid_, sig);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace kq::apptest
