#include "xlib/services/update/update_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/text/ascii_text.h"
#include "xlib/services/files/fs_time.h"

namespace kq::services {

namespace {

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

UpdateWorkFile::UpdateWorkFile(std::string path) : path_(std::move(path)) {
    // O_EXCL also refuses a symbolic link at the name, dangling or not.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        fail("cannot create", errno);
        return;
    }
    created_ = true;
}

UpdateWorkFile::~UpdateWorkFile() {
    discard();
}

bool UpdateWorkFile::fail(const std::string& what, int code) {
    error_ = what + " " + path_ + ": " + kq::text::ErrorText(code);
    discard();
    return false;
}

void UpdateWorkFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (created_) ::unlink(path_.c_str());
    created_ = false;
}

bool UpdateWorkFile::write(std::string_view piece) {
    if (fd_ < 0) return false;
    while (!piece.empty()) {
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
    if (::fchmod(fd_, static_cast<mode_t>(mode & 07777)) != 0) {
        return fail("cannot set the permissions of", errno);
    }
    const std::int64_t ms = toUnixMs(writeTime);
    struct timespec times[2]{};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(floorDiv(ms, 1000));
    times[1].tv_nsec = static_cast<long>((ms - floorDiv(ms, 1000) * 1000) * 1'000'000);
    if (::futimens(fd_, times) != 0) return fail("cannot set the time of", errno);
    if (::fsync(fd_) != 0) return fail("cannot flush", errno);
    if (::close(std::exchange(fd_, -1)) != 0) return fail("cannot close", errno);
    created_ = false;  // complete: it stays
    return true;
}

bool regularFileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<unsigned> fileMode(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<unsigned>(st.st_mode) & 07777u;
}

bool isElfImage(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char head[4] = {};
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    return n == 4 && std::memcmp(head,
                                 "\x7f"
                                 "ELF",
                                 4) == 0;
}

void syncFolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace kq::services
