#pragma once

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflection/tdatetime.h"

// The file steps of the self-update on this platform: the work file a new build is downloaded
// into, and the small checks and renames around the swap of the executable.
namespace kq::services {

// One updater per install folder: an advisory lock (flock) on a file beside the program, taken
// before a download and held until the restart into the new build has been decided, so a second
// start of the program in the same folder neither downloads, repairs, deletes nor records an
// update meanwhile. The lock goes with the process, however it ends; the file stays.
class UpdateFolderLock {
public:
    // The lock at `path`, taken without waiting; nothing (and `reason`) when another process
    // holds it (`busy` set) or the file cannot be opened (a folder that cannot be written).
    static std::unique_ptr<UpdateFolderLock> tryTake(const std::string& path, std::string& reason,
                                                     bool* busy = nullptr);
    ~UpdateFolderLock();
    UpdateFolderLock(const UpdateFolderLock&) = delete;
    UpdateFolderLock& operator=(const UpdateFolderLock&) = delete;

private:
    explicit UpdateFolderLock(int fd) : fd_(fd) {}
    int fd_;
};

// A new build downloaded beside the executable. The work file is created exclusively, so a
// file (or a link) left at its name is reported, never written into or followed; it is only
// readable by its owner while it fills, and locked (flock) from its creation until the rename
// into place, so that another start of the program tells it from one a dead process left
// (removeStaleWorkFile). finish() gives the complete file its final mode bits and write time and
// flushes it to the disk; the file then stays, held through a read-only descriptor (a program
// open for writing cannot be run) until placed() or destruction. Anything short of finish() (a
// failed step, discard(), destruction) removes the file. Not thread-safe; one writer per object.
class UpdateWorkFile {
public:
    explicit UpdateWorkFile(std::string path);
    ~UpdateWorkFile();
    UpdateWorkFile(const UpdateWorkFile&) = delete;
    UpdateWorkFile& operator=(const UpdateWorkFile&) = delete;

    // False once any step failed, or after finish() or discard(); error() says why.
    bool ok() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    std::uint64_t size() const { return size_; }

    // Appends `piece`; false (and the file gone) on failure.
    bool write(std::string_view piece);
    // Sets the permission bits `mode` (& 07777) and the last-write time, flushes the contents to
    // the disk and keeps the file, still locked. False (and the file gone) on failure.
    bool finish(unsigned mode, TDateTime writeTime);
    // The finished file is still the one at path() (not replaced or removed by anyone).
    bool stillAtPath() const;
    // The finished file has been renamed into place: its lock goes, nothing is removed.
    void placed();
    // Removes the file (a finished one too).
    void discard();

private:
    bool fail(const std::string& what, int code);

    std::string path_;
    int fd_ = -1;
    int keptFd_ = -1;       // the finished file, read-only, with a shared lock
    bool created_ = false;  // the file at path_ is ours to remove
    std::uint64_t size_ = 0;
    std::string error_;
};

// How long a downloaded build gets to show that it starts here (its "--help" ends with 0).
inline constexpr std::chrono::milliseconds kStartProbeBound{5000};

// A regular file is at `path` (links followed).
bool regularFileExists(const std::string& path);
// The two records (stat, lstat, fstat) are of one file: the same device and inode.
bool sameFile(const struct stat& a, const struct stat& b);
enum class WorkFileRemoval {
    Gone,          // nothing is at the name any more
    HeldByWriter,  // a live writer holds it: left alone
    Failed,        // something else is there that could not be removed; `reason` says why
};
// Removes the work file at `path` unless a live writer holds its lock.
WorkFileRemoval removeStaleWorkFile(const std::string& path, std::string& reason);
// The permission bits (& 07777) of the file at `path`; nothing when it cannot be examined.
std::optional<unsigned> fileMode(const std::string& path);
// The file is an ELF program for this machine: the class, byte order and machine of its header
// are those of the running program, and it is an executable or a position-independent one.
// Otherwise false with `reason` set.
bool isProgramForThisMachine(const std::string& path, std::string& reason);
// Runs `path --help` in an empty environment, from the file's folder, its output discarded, and
// answers whether it ended with 0 within `bound`. A run past the bound, or once `cancel` becomes
// true, is killed. False with `reason` set otherwise.
bool startsHere(const std::string& path, std::chrono::milliseconds bound,
                const std::atomic<bool>* cancel, std::string& reason);

// The file steps of a swap. Each leaves a runnable program at the program's path.
enum class SwapStep {
    KeepRunningBuild,     // hard-links the running program (`from`) to its kept name (`to`)
    PutNewBuildInPlace,   // renames the new build (`from`) over the program's path (`to`)
    PutRunningBuildBack,  // renames the kept build (`from`) over the program's path (`to`)
};
const char* swapStepName(SwapStep step);
// Performs one step; false with `reason` set when the system refused it (nothing changed then).
bool performSwapStep(SwapStep step, const std::string& from, const std::string& to,
                     std::string& reason);

// What a start finds to put right after an update that was cut short: a work file no live
// writer holds is removed, and when nothing is at the program's path but its kept build is, the
// kept build goes back there. Answers a line per thing done (or that could not be done).
std::vector<std::string> repairInterruptedUpdate(const std::string& exePath,
                                                 const std::string& keptPath,
                                                 const std::string& workPath);
// Flushes the entries of the folder holding `path` to the disk, so renames in it survive a
// power cut; a failure is not reported (the renames themselves happened).
void syncFolderOf(const std::string& path);

}  // namespace kq::services
