#include "xlib/core/file_replace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include "platform/text/ascii_text.h"

namespace kq::core {
namespace {

// Texts are built with append: GCC 12's -Wrestrict misfires on "literal" + std::string.
std::string describe(std::string_view what, const std::filesystem::path& path,
                     std::string_view reason) {
    std::string text(what);
    text.append(" ").append(path.string()).append(": ").append(reason);
    return text;
}

constexpr std::string_view kTempSuffix = ".part";

// ".<name>.": what every temporary file of `target` begins with.
std::string tempPrefix(const std::filesystem::path& target) {
    std::string prefix(".");
    prefix.append(target.filename().string()).append(".");
    return prefix;
}

std::string freshTempName(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    std::string name = (target.parent_path() / tempPrefix(target)).string();
    name.append(std::to_string(::getpid()))
        .append("-")
        .append(std::to_string(++counter))
        .append(kTempSuffix);
    return name;
}

// The pid in "<pid>-<n>" (the part of a temporary name between prefix and suffix); 0 when the
// text is not of that form.
pid_t pidOfTempName(std::string_view middle) {
    const std::size_t dash = middle.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == middle.size()) return 0;
    for (const char c : middle.substr(dash + 1)) {
        if (c < '0' || c > '9') return 0;
    }
    pid_t pid = 0;
    const char* first = middle.data();
    const char* last = middle.data() + dash;
    const auto res = std::from_chars(first, last, pid);
    if (res.ec != std::errc() || res.ptr != last || pid <= 0) return 0;
    return pid;
}

// A process we may not signal (EPERM) is running all the same.
bool processRuns(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// After the rename the folder entry itself must reach the disk too; a failure here does not
// undo a replacement that already happened, so it is not reported.
void syncFolderOf(const std::filesystem::path& target) {
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The permission class this process falls in for a file, as the system picks it: the owner's
// bits when we own the file, else the group's when it belongs to one of our groups, else the
// others'.
FileWriter writerOf(const struct stat& st) {
    const uid_t user = ::geteuid();
    if (user == 0) return FileWriter::Root;
    if (st.st_uid == user) return FileWriter::Owner;
    if (st.st_gid == ::getegid()) return FileWriter::Group;
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        const int got = ::getgroups(count, groups.data());
        for (int i = 0; i < got; ++i) {
            if (groups[static_cast<std::size_t>(i)] == st.st_gid) return FileWriter::Group;
        }
    }
    return FileWriter::Other;
}

}  // namespace

TempFile::TempFile(std::filesystem::path target) : target_(std::move(target)) {
    if (target_.filename().empty()) {
        error_ = describe("no file name in", target_, "a file is needed");
        return;
    }
    // O_EXCL with a fresh name per try: never write into a file someone else made, and a name
    // left behind by an earlier crash only costs a retry. Mode 0666 lets the umask apply as for
    // any new file.
    int code = EEXIST;
    for (int attempt = 0; attempt < 100 && code == EEXIST; ++attempt) {
        tempPath_ = freshTempName(target_);
        fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) break;
        code = errno;
    }
    if (fd_ < 0) {
        error_ =
            describe("cannot create a temporary file beside", target_, kq::text::ErrorText(code));
        tempPath_.clear();
        return;
    }
    // A replaced file keeps its permissions. Done before any byte is written, so contents the
    // old file kept private are never readable through the temporary file.
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
        ::fchmod(fd_, old.st_mode & 07777) != 0) {
        fail("cannot set the permissions of", tempPath_, errno);
    }
}

TempFile::~TempFile() {
    discard();
}

bool TempFile::fail(std::string_view what, const std::filesystem::path& path, int code) {
    error_ = describe(what, path, kq::text::ErrorText(code));
    discard();
    return false;
}

void TempFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
}

void TempFile::cancel() {
    discard();
}

bool TempFile::write(std::string_view bytes) {
    if (fd_ < 0) return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write", tempPath_, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        size_ += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool TempFile::setWriteTime(std::chrono::system_clock::time_point time) {
    if (fd_ < 0) return false;
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
    const auto seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays as it is
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = static_cast<long>((ms - seconds * 1000) * 1'000'000);
    if (::futimens(fd_, times) != 0) return fail("cannot set the time of", tempPath_, errno);
    return true;
}

bool TempFile::commit(const BeforeReplaceHook& beforeReplace) {
    if (fd_ < 0) return false;
    // On disk before the rename: otherwise a crash can leave the new name with no contents.
    if (::fsync(fd_) != 0) return fail("cannot write", tempPath_, errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail("cannot write", tempPath_, errno);
    if (beforeReplace && !beforeReplace()) {
        error_ = describe("replacing", target_, "abandoned");
        discard();
        return false;
    }
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0)
        return fail("cannot replace", target_, errno);
    tempPath_.clear();  // it is the target now
    syncFolderOf(target_);
    return true;
}

bool modeForbidsWriting(unsigned mode, FileWriter who) {
    switch (who) {
        case FileWriter::Root:
            return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
        case FileWriter::Owner:
            return (mode & S_IWUSR) == 0;
        case FileWriter::Group:
            return (mode & S_IWGRP) == 0;
        case FileWriter::Other:
            break;
    }
    return (mode & S_IWOTH) == 0;
}

bool isWriteProtected(const std::filesystem::path& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return modeForbidsWriting(st.st_mode, writerOf(st));
}

std::size_t removeStaleTemporaries(const std::filesystem::path& target) {
    if (target.filename().empty()) return 0;
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const std::string prefix = tempPrefix(target);
    std::size_t removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() + kTempSuffix.size() || name.rfind(prefix, 0) != 0 ||
            !std::string_view(name).ends_with(kTempSuffix)) {
            continue;
        }
        const std::string_view middle = std::string_view(name).substr(
            prefix.size(), name.size() - prefix.size() - kTempSuffix.size());
        const pid_t pid = pidOfTempName(middle);
        std::error_code kind;
        if (pid == 0 || processRuns(pid) ||
            it->symlink_status(kind).type() != std::filesystem::file_type::regular) {
            continue;
        }
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

bool replaceFileContents(const std::filesystem::path& target, std::string_view bytes,
                         std::string& error, const BeforeReplaceHook& beforeReplace) {
    TempFile file(target);
    if (file.write(bytes) && file.commit(beforeReplace)) return true;
    error = file.error();
    return false;
}

std::filesystem::path saveTarget(const std::filesystem::path& target, std::string& error) {
    // As many links as the system itself follows before it gives up (ELOOP).
    constexpr int kMaxLinks = 40;
    std::filesystem::path path = target;
    for (int links = 0; links <= kMaxLinks; ++links) {
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(path, ec);
        if (ec || status.type() != std::filesystem::file_type::symlink) return path;
        const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
        if (ec) {
            error = describe("cannot follow the link", path, ec.message());
            return {};
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    error = describe("cannot follow the link", target, "too many links in a row");
    return {};
}

bool saveFileContents(const std::filesystem::path& target, std::string_view bytes,
                      std::string& error, const BeforeReplaceHook& beforeReplace) {
    const std::filesystem::path file = saveTarget(target, error);
    if (file.empty()) return false;
    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        error = describe("cannot save", file, "it is not a regular file");
        return false;
    }
    // Temporary files of an earlier save that was killed half-way are of no use to anyone.
    removeStaleTemporaries(file);
    // Renaming over a file needs no right to write it; a file someone made read-only keeps
    // what it holds (isWriteProtected, from the status already at hand).
    if (exists && modeForbidsWriting(st.st_mode, writerOf(st))) {
        error = describe("cannot save", file, "the file is read-only");
        return false;
    }
    return replaceFileContents(file, bytes, error, beforeReplace);
}

}  // namespace kq::core
