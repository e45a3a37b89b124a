/*
 * Starts a child process with posix_spawn from argument and environment vectors built here,
 * leaving this process's environment untouched. spawnProcess first checks the change names. It
 * then builds the child environment with childEnvironment and turns both string vectors into
 * null-terminated pointer arrays. Next it records the working folder, descriptor closing and
 * signal state in a SpawnSetup. Last comes the single posix_spawn call. SpawnSetup's destructor
 * frees the actions and attributes on every return path.
 */
#include "xlib/services/identity/process_spawn.h"

#include <signal.h>
#include <spawn.h>

#include <algorithm>
#include <cstring>

#include "platform/text/ascii_text.h"

extern char** environ;  // read only: see spawnProcess

namespace kq::services {

namespace {

std::string errorText(const char* what, int code) {
    return std::string(what) + ": " + kq::text::ErrorText(code);
}

// Owns the spawn attributes and file actions for one start.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Matches "NAME=..." for exactly that name, case-sensitively. names("PATH=/bin", "PATH") is true,
// but names("PATHEXT=x", "PATH") is false.
bool names(std::string_view entry, std::string_view name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
           entry[name.size()] == '=';
}

// This process's environment with the changes, the handed-once variables left out unless set.
std::vector<std::string> childEnvironment(const EnvironmentChanges& changes) {
    // Inherited entries come first in environ order, then each change that has a value, in list
    // order. A change without a value only removes the variable.
    std::vector<std::string> entries;
    for (char** at = environ; at && *at; ++at) {
        const std::string_view entry(*at);
        const auto named = [entry](std::string_view name) { return names(entry, name); };
        const bool changed = std::any_of(changes.begin(), changes.end(),
                                         [&](const EnvironmentChange& c) { return named(c.name); });
        if (!changed &&
            std::none_of(kHandedOnceVariables.begin(), kHandedOnceVariables.end(), named)) {
            entries.emplace_back(entry);
        }
    }
    for (const EnvironmentChange& change : changes)
        if (change.value) entries.push_back(change.name + "=" + *change.value);
    return entries;
}

// An empty name or one containing "=" would not be matched by names, so the child would get an
// entry whose name ends at that "=".
bool validName(const std::string& name) {
    return !name.empty() && name.find('=') == std::string::npos;
}

}  // namespace

SpawnResult spawnProcess(const std::string& exe, const std::vector<std::string>& args,
                         const std::string& folder, const EnvironmentChanges& environment) {
    SpawnResult result;
    if (exe.empty()) {
        result.error = "No executable to start";
        return result;
    }
    for (const EnvironmentChange& change : environment) {
        if (!validName(change.name)) {
            result.error = "Not a variable name: \"" + change.name + "\"";
            return result;
        }
    }
    // envp and argv point into these strings' buffers. The vectors are not changed after the
    // pointers are taken, so the pointers stay valid through posix_spawn.
    std::vector<std::string> variables = childEnvironment(environment);
    std::vector<char*> envp;
    for (std::string& entry : variables) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // The executable is always the first argument; only the extra items are filtered.
    std::vector<std::string> items{exe};
    for (const std::string& item : args)
        if (!item.empty()) items.push_back(item);
    std::vector<char*> argv;
    for (std::string& item : items) argv.push_back(item.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    int rc = 0;
    if (!folder.empty()) {
        // This only records a chdir for the child to run before the exec. A failure here is a
        // failure to record it.
        rc = posix_spawn_file_actions_addchdir_np(&setup.actions, folder.c_str());
        if (rc != 0) {
            result.error = errorText("Cannot set the working folder", rc);
            return result;
        }
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Sockets and files of this process (log transport, downloads) stay with it.
    rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    if (rc != 0) {
        result.error = errorText("Cannot prepare the start", rc);
        return result;
    }
#endif
    // The child starts with no signal blocked and every signal at its default action, whatever
    // this process has blocked or ignored. The flags make posix_spawn apply both sets.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setsigdefault(&setup.attr, &all);
    posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // glibc reports a failed exec (missing file, no permission, bad folder) as the result.
    pid_t pid = -1;
    rc = posix_spawn(&pid, exe.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
    if (rc != 0) {
        result.error = errorText(("Cannot start " + exe).c_str(), rc);
        return result;
    }
    // pid stays -1 on every failure path; it is set only here.
    result.pid = pid;
    return result;
}

}  // namespace kq::services
