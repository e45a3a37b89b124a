/*
 * Carries out the file work of a self-update with POSIX calls. It provides a folder lock held with
 * flock, and a download file that holds an exclusive flock while it is written and hands that lock
 * to a read-only descriptor once finished. It checks that a new program is an ELF for this machine
 * and that its --help run exits with 0, performs the link and rename steps of a build swap, and
 * repairs an update that was cut short. Failures are reported as a reason text built from the
 * errno message, not thrown.
 */
#include "xlib/services/update/update_files.h"

#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/text/ascii_text.h"
#include "xlib/services/files/fs_time.h"

namespace kq::services {

namespace {

// Rounds toward negative infinity, whereas C++ division truncates toward zero. Example:
// floorDiv(-1500, 1000) gives q = -1; the remainder -500 is nonzero and the signs differ, so the
// result is -2.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

std::unique_ptr<UpdateFolderLock> UpdateFolderLock::tryTake(const std::string& path,
                                                            std::string& reason, bool* busy) {
    // busy is cleared first so that a failed open reports false; it becomes true only when another
    // descriptor holds the lock.
    if (busy) *busy = false;
    // Close-on-exec: a program this one starts must not carry the lock on.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = "cannot open " + path + ": " + kq::text::ErrorText(errno);
        return nullptr;
    }
    // LOCK_NB makes flock fail at once instead of waiting. EWOULDBLOCK means another holder has
    // the lock, and any other errno is a separate failure. The descriptor is closed on both
    // failures.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (busy) *busy = errno == EWOULDBLOCK;
        reason = errno == EWOULDBLOCK ? "another start of the program is updating this folder"
                                      : "cannot lock " + path + ": " + kq::text::ErrorText(errno);
        ::close(fd);
        return nullptr;
    }
    // The lock lasts as long as the returned object, whose destructor closes the descriptor and so
    // releases the lock.
    return std::unique_ptr<UpdateFolderLock>(new UpdateFolderLock(fd));
}

UpdateFolderLock::~UpdateFolderLock() {
    ::close(fd_);
}

UpdateWorkFile::UpdateWorkFile(std::string path) : path_(std::move(path)) {
    // O_EXCL also refuses a symbolic link at the name, dangling or not.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // created_ is still false here, so fail's discard does not unlink a name that already existed.
    if (fd_ < 0) {
        fail("cannot create", errno);
        return;
    }
    // Set only after this object's own O_EXCL open succeeded; from here on, discard may unlink the
    // name.
    created_ = true;
    // Held until the file is complete or gone: the mark of a live writer.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) fail("cannot lock", errno);
}

UpdateWorkFile::~UpdateWorkFile() {
    discard();
}

// Always returns false, so callers can write return fail(...).
bool UpdateWorkFile::fail(const std::string& what, int code) {
    error_ = what + " " + path_ + ": " + kq::text::ErrorText(code);
    discard();
    return false;
}

void UpdateWorkFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // While the lock is held, so a start that looks meanwhile leaves the name alone.
    if (created_) ::unlink(path_.c_str());
    created_ = false;
    // keptFd_ is closed after the unlink, so a finished file keeps a lock until its name is gone
    // or placed has run.
    if (keptFd_ >= 0) ::close(keptFd_);
    keptFd_ = -1;
}

// Two stat results name the same file when both device and inode match; the path does not count.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// lstat rather than stat, so a symbolic link put at the name is compared as itself and fails the
// match. The result is false before finish has opened keptFd_.
bool UpdateWorkFile::stillAtPath() const {
    struct stat held {};
    struct stat named {};
    return keptFd_ >= 0 && ::fstat(keptFd_, &held) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
           sameFile(held, named);
}

void UpdateWorkFile::placed() {
    // Clearing created_ first makes discard close the descriptors without unlinking a file that
    // now sits under its final name.
    created_ = false;
    discard();
}

bool UpdateWorkFile::write(std::string_view piece) {
    // After any failure fd_ is -1, so further writes return false without touching the file.
    if (fd_ < 0) return false;
    while (!piece.empty()) {
        // write may store fewer bytes than asked; the loop resumes at the rest, retries after
        // EINTR, and size_ counts only the bytes actually written.
        const ssize_t n = ::write(fd_, piece.data(), piece.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write", errno);
        }
        piece.remove_prefix(static_cast<std::size_t>(n));
        size_ += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool UpdateWorkFile::finish(unsigned mode, TDateTime writeTime) {
    if (fd_ < 0) return false;
    // The mask 07777 keeps the permission bits together with the set-id and sticky bits.
    if (::fchmod(fd_, static_cast<mode_t>(mode & 07777)) != 0) {
        return fail("cannot set the permissions of", errno);
    }
    const std::int64_t ms = toUnixMs(writeTime);
    struct timespec times[2]{};
    // UTIME_OMIT leaves the access time as it is; only the modification time is set.
    times[0].tv_nsec = UTIME_OMIT;
    // floorDiv keeps tv_nsec within 0..999999999 for times before 1970. Example: ms = -1500 gives
    // tv_sec -2 and tv_nsec 500000000.
    times[1].tv_sec = static_cast<time_t>(floorDiv(ms, 1000));
    times[1].tv_nsec = static_cast<long>((ms - floorDiv(ms, 1000) * 1000) * 1'000'000);
    if (::futimens(fd_, times) != 0) return fail("cannot set the time of", errno);
    // fsync runs before the lock is handed on, so the data is on disk before the file counts as
    // complete.
    if (::fsync(fd_) != 0) return fail("cannot flush", errno);
    // The lock passes to a read-only descriptor: the writer's goes down to shared, the reader
    // takes a shared one, then the writer closes. No moment without a lock.
    keptFd_ = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (keptFd_ < 0) return fail("cannot reopen", errno);
    // Downgrading fd_ to shared first lets the LOCK_NB shared lock on keptFd_ succeed, since an
    // exclusive holder would refuse it.
    if (::flock(fd_, LOCK_SH) != 0 || ::flock(keptFd_, LOCK_SH | LOCK_NB) != 0) {
        return fail("cannot lock", errno);
    }
    // std::exchange sets fd_ to -1 before the close, so a failed close is not repeated by discard.
    if (::close(std::exchange(fd_, -1)) != 0) return fail("cannot close", errno);
    return true;
}

namespace {

// The first bytes of an ELF header: e_ident, e_type and e_machine.
struct ElfHead {
    unsigned char ident[EI_NIDENT];
    unsigned char type[2];
    unsigned char machine[2];
};

// The header needs 20 bytes (a 16-byte e_ident plus two 2-byte fields); a shorter read counts as
// failure.
bool readElfHead(const char* path, ElfHead& head) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = ::read(fd, &head, sizeof head);
    ::close(fd);
    return n == static_cast<ssize_t>(sizeof head);
}

// The field's value in the byte order the header declares.
unsigned halfOf(const ElfHead& head, const unsigned char (&field)[2]) {
    const unsigned first = field[0];
    const unsigned second = field[1];
    // ELFDATA2MSB reads the first byte as the high byte; any other byte-order value is read as
    // little-endian. Example: the bytes 0x3E 0x00 in a little-endian header give 62.
    return head.ident[EI_DATA] == ELFDATA2MSB ? (first << 8u) | second : (second << 8u) | first;
}

// A path without a slash lies in "."; "/x" lies in "/"; "a/b/c" lies in "a/b".
std::string folderOfPath(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

std::string kindOf(const ElfHead& head) {
    return "class " + std::to_string(head.ident[EI_CLASS]) + ", byte order " +
           std::to_string(head.ident[EI_DATA]) + ", machine " +
           std::to_string(halfOf(head, head.machine));
}

}  // namespace

bool isProgramForThisMachine(const std::string& path, std::string& reason) {
    ElfHead self{};
    // The reference is this process's own executable through /proc/self/exe, so class, byte order
    // and machine must match the running program.
    if (!readElfHead("/proc/self/exe", self)) {
        reason = "cannot read this program's own header";
        return false;
    }
    ElfHead head{};
    // A file shorter than the header fails the same way as one without the ELF magic.
    if (!readElfHead(path.c_str(), head) || std::memcmp(head.ident, ELFMAG, SELFMAG) != 0) {
        reason = "not an ELF program";
        return false;
    }
    if (head.ident[EI_CLASS] != self.ident[EI_CLASS] ||
        head.ident[EI_DATA] != self.ident[EI_DATA] ||
        halfOf(head, head.machine) != halfOf(self, self.machine)) {
        reason = "an ELF program for another machine (" + kindOf(head) +
                 "; this one: " + kindOf(self) + ")";
        return false;
    }
    // The type is read in the header's own byte order. Both ET_EXEC and ET_DYN are accepted
    // because position-independent programs are ET_DYN.
    const unsigned type = halfOf(head, head.type);
    if (head.ident[EI_VERSION] != EV_CURRENT || (type != ET_EXEC && type != ET_DYN)) {
        reason = "an ELF file that is not a program (type " + std::to_string(type) + ")";
        return false;
    }
    return true;
}

bool startsHere(const std::string& path, std::chrono::milliseconds bound,
                const std::atomic<bool>* cancel, std::string& reason) {
    using Clock = std::chrono::steady_clock;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // The child runs in the program's own folder, with its standard streams on /dev/null and an
    // empty environment.
    const std::string folder = folderOfPath(path);
    for (const int fd : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    }
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Where glibc provides it, every descriptor from 3 upward is closed in the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // The child starts with no signals blocked and every signal at its default action, whatever
    // this process has set.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string program = path;
    std::string help = "--help";
    char* argv[] = {program.data(), help.data(), nullptr};
    char* envp[] = {nullptr};
    pid_t pid = -1;
    // rc starts as ETXTBSY so the loop runs at least once. It makes up to five tries, 20 ms apart,
    // and repeats only while posix_spawn reports ETXTBSY.
    int rc = ETXTBSY;
    // A writer's descriptor that a concurrent start elsewhere in the process still holds for a
    // moment makes the file "busy"; that passes.
    for (int attempt = 0; attempt < 5 && rc == ETXTBSY; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv, envp);
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        reason = "cannot start it: " + kq::text::ErrorText(rc);
        return false;
    }
    const auto deadline = Clock::now() + bound;
    int status = 0;
    for (;;) {
        // Polling with WNOHANG every 5 ms lets the deadline and the cancel flag be checked; EINTR
        // just repeats the poll.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            reason = "lost it: " + kq::text::ErrorText(errno);
            return false;
        }
        const bool cancelled = cancel && cancel->load();
        if (cancelled || Clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            reason = cancelled ? "stopped: the program is ending"
                               : "it did not end within " + std::to_string(bound.count()) + " ms";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Only exit status 0 counts as success; a nonzero exit or a signal becomes the reason text.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    reason = WIFEXITED(status)
                 ? "\"--help\" ended with " + std::to_string(WEXITSTATUS(status))
                 : "\"--help\" was ended by signal " + std::to_string(WTERMSIG(status));
    return false;
}

const char* swapStepName(SwapStep step) {
    switch (step) {
        case SwapStep::KeepRunningBuild:
            return "keep";
        case SwapStep::PutNewBuildInPlace:
            return "place";
        case SwapStep::PutRunningBuildBack:
            return "back";
    }
    return "?";
}

bool performSwapStep(SwapStep step, const std::string& from, const std::string& to,
                     std::string& reason) {
    // KeepRunningBuild links, which leaves the running build at from and adds a second name at to;
    // the other steps rename. link fails if to exists, while rename replaces it.
    const int rc = step == SwapStep::KeepRunningBuild ? ::link(from.c_str(), to.c_str())
                                                      : ::rename(from.c_str(), to.c_str());
    if (rc == 0) return true;
    reason = kq::text::ErrorText(errno);
    return false;
}

WorkFileRemoval removeStaleWorkFile(const std::string& path, std::string& reason) {
    // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOFOLLOW makes a symbolic link fail
    // to open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return WorkFileRemoval::Gone;
        // Not a file we can hold (a link): it goes only if unlink takes it.
        if (::unlink(path.c_str()) == 0 || errno == ENOENT) return WorkFileRemoval::Gone;
        reason = kq::text::ErrorText(errno);
        return WorkFileRemoval::Failed;
    }
    WorkFileRemoval result = WorkFileRemoval::Failed;
    // Only a file whose lock can be taken is unlinked. A live writer, or the kept descriptor of a
    // finished file, holds a flock that makes the result HeldByWriter.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            reason = "a download of another start is writing it";
            result = WorkFileRemoval::HeldByWriter;
        } else {
            reason = kq::text::ErrorText(errno);
        }
    } else if (::unlink(path.c_str()) == 0 || errno == ENOENT) {
        result = WorkFileRemoval::Gone;
    } else {
        reason = kq::text::ErrorText(errno);
    }
    ::close(fd);
    return result;
}

std::vector<std::string> repairInterruptedUpdate(const std::string& exePath,
                                                 const std::string& keptPath,
                                                 const std::string& workPath) {
    std::vector<std::string> done;
    struct stat st {};
    // lstat is used so that a dangling link at the work path is handled too.
    if (::lstat(workPath.c_str(), &st) == 0) {
        std::string reason;
        done.push_back(removeStaleWorkFile(workPath, reason) == WorkFileRemoval::Gone
                           ? "removed the work file " + workPath + " of an update cut short"
                           : "kept the work file " + workPath + ": " + reason);
    }
    // The kept build goes back only when nothing at all exists at exePath (ENOENT) and keptPath is
    // a regular file; any other state is left alone.
    if (::lstat(exePath.c_str(), &st) != 0 && errno == ENOENT && regularFileExists(keptPath)) {
        std::string reason;
        done.push_back(performSwapStep(SwapStep::PutRunningBuildBack, keptPath, exePath, reason)
                           ? "put the kept build " + keptPath + " back at " + exePath
                           : "cannot put the kept build " + keptPath + " back at " + exePath +
                                 ": " + reason);
        // The folder is synced whether the rename succeeded or not.
        syncFolderOf(exePath);
    }
    return done;
}

bool regularFileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<unsigned> fileMode(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // Uses the same 07777 mask as finish, so the result can be passed straight to it.
    return static_cast<unsigned>(st.st_mode) & 07777u;
}

void syncFolderOf(const std::string& path) {
    // Syncing the folder makes a rename or unlink inside it durable; a folder that cannot be
    // opened is skipped silently.
    const int fd = ::open(folderOfPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace kq::services
