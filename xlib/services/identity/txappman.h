#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "xlib/services/identity/app_process.h"
#include "xlib/services/identity/process_spawn.h"

class txParams;

// The application manager: the start-up wait, the parameters for a restart and the restart.
class txAppMan {
public:
    // Asks the application to end (posts a quit to the event loop); installed by main.
    using QuitHook = std::function<void()>;

    // Logs "Appman" with the command. `params` must outlive the manager.
    txAppMan(const txParams& params, kq::services::AppProcess process);

    // When the command is exactly "sleep": logs "Sleeping for <ms>", blocks the calling thread
    // that long (a negative value waits nothing) and answers true. Otherwise false at once.
    bool CheckSleep();

    // The items after the program path joined by blanks, each logged with its position. Items
    // holding blanks are not quoted: for a restart use ParamItems.
    std::string Params();
    const std::vector<std::string>& ParamItems() const { return process_.args; }

    // Starts the executable again in its own folder with `params` as its argument vector (no
    // shell; empty items dropped) and `environment`'s changes (spawnProcess), then calls the
    // quit hook. When the start fails the error is logged, the application keeps running and
    // the answer is false.
    bool AppRestart(const std::vector<std::string>& params,
                    const kq::services::EnvironmentChanges& environment = {});
    // The same with a command-line text, split by blanks with double quotes grouping.
    bool AppRestartLine(const std::string& params);
    // The process the last successful AppRestart started; -1 before one.
    pid_t lastStarted() const { return lastStarted_; }
    void setQuitHook(QuitHook hook);

    // What the shell calls answer when nothing was started.
    static constexpr int kShellFailed = -1;
    // Opens a file, folder or URL with the desktop's opener ("open"): xdg-open, found on PATH,
    // started directly (no shell) with the argument vector {file}, in `folder` when one is given
    // (a relative file is taken from there). Answers the opener's process id, or kShellFailed
    // with the reason logged: no such file (a text that is not an existing path must be a URL),
    // no such folder, no opener on PATH, parameters given (the opener takes the file alone), or
    // the opener did not start. The opener is not waited for.
    int ShellOpen(const std::string& file, const std::vector<std::string>& params = {},
                  const std::string& folder = {});
    // Running as administrator is not offered here: logs why and answers kShellFailed.
    int ShellOpenAdmin(const std::string& file, const std::vector<std::string>& params = {},
                       const std::string& folder = {});

    // Administrator rights, by the logger's test: the effective user is root (the host is not
    // consulted).
    static bool IsAdmin(const std::string& Host = {});
    // True on a developer machine, else IsAdmin. The program cannot restart itself with raised
    // rights, so doRestart changes nothing.
    bool CheckAdmin(bool doRestart);
    // Starting the program with the user's session is not offered: always false.
    bool SetStartup(int ShouldStart);

    void SetProblem(const std::string& text);
    std::string problem;
    std::function<void(const std::string&)> onProblem;

    const kq::services::AppProcess& process() const { return process_; }

private:
    const txParams& params_;
    kq::services::AppProcess process_;
    QuitHook quit_;
    pid_t lastStarted_ = -1;
};
