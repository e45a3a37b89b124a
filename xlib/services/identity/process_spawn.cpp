#include "xlib/services/identity/process_spawn.h"

#include <signal.h>
#include <spawn.h>

#include <cstring>

#include "platform/text/ascii_text.h"

extern char** environ;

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

}  // namespace

SpawnResult spawnProcess(const std::string& exe, const std::vector<std::string>& args,
                         const std::string& folder) {
    SpawnResult result;
    if (exe.empty()) {
        result.error = "No executable to start";
        return result;
    }
    std::vector<std::string> items{exe};
    for (const std::string& item : args)
        if (!item.empty()) items.push_back(item);
    std::vector<char*> argv;
    for (std::string& item : items) argv.push_back(item.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    int rc = 0;
    if (!folder.empty()) {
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
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setsigdefault(&setup.attr, &all);
    posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // glibc reports a failed exec (missing file, no permission, bad folder) as the result.
    pid_t pid = -1;
    rc = posix_spawn(&pid, exe.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
    if (rc != 0) {
        result.error = errorText(("Cannot start " + exe).c_str(), rc);
        return result;
    }
    result.pid = pid;
    return result;
}

}  // namespace kq::services
