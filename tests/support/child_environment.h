#pragma once

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "xlib/services/identity/process_spawn.h"

// The environment that kq::services::spawnProcess gives a process started now with `changes`:
// a shell started that way writes its own to `out`. Name to value; empty when the start failed.
inline std::map<std::string, std::string> childEnvironment(
    const std::filesystem::path& out, const kq::services::EnvironmentChanges& changes = {}) {
    const kq::services::SpawnResult started =
        kq::services::spawnProcess("/bin/sh", {"-c", "env > \"$0\"", out.string()}, "", changes);
    if (!started.ok()) return {};
    int status = 0;
    if (::waitpid(started.pid, &status, 0) != started.pid || status != 0) return {};
    std::map<std::string, std::string> variables;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find('=');
        if (at != std::string::npos) variables[line.substr(0, at)] = line.substr(at + 1);
    }
    return variables;
}
