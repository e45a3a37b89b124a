#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fakes/read_line.h"

extern char** environ;

namespace kq::fakes {

// One of the fake programs as a person or a script starts it: `path` with `args`, its standard
// output read line by line; the first line (where it listens) is read at the start. Killed when
// it is still running at the end.
class SpawnedProgram {
public:
    SpawnedProgram(std::string path, std::vector<std::string> args) {
        using namespace std::chrono_literals;
        args.insert(args.begin(), std::move(path));
        int out[2];
        if (::pipe(out) != 0) return;
        out_ = out[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (pid_ > 0) line = nextLine(20000ms);
    }
    ~SpawnedProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    SpawnedProgram(const SpawnedProgram&) = delete;
    SpawnedProgram& operator=(const SpawnedProgram&) = delete;

    // "http://127.0.0.1:P..." from "listening on ...", empty when the first line is another.
    std::string url() const {
        const std::string prefix = "listening on ";
        return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : std::string();
    }
    // The exit code once it ended within `bound`; -1 when a signal ended it.
    std::optional<int> waitExit(std::chrono::milliseconds bound) {
        using namespace std::chrono_literals;
        const auto end = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }
    bool terminate() const { return ::kill(pid_, SIGTERM) == 0; }
    // The next line of its output, waiting at most `bound`.
    std::string nextLine(std::chrono::milliseconds bound) const { return readLine(out_, bound); }

    std::string line;  // the first line of its output

private:
    int out_ = -1;
    pid_t pid_ = -1;
};

}  // namespace kq::fakes
