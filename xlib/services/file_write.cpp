/*
 * Replaces a file's contents by writing them to a fresh hidden file beside the target and then
 * renaming that file over the target. TempFile owns both the descriptor and the name: the
 * constructor creates the file, write fills it, commitAs closes and renames it, and the destructor
 * removes the file on any path that did not reach the rename.
 */
#include "xlib/services/file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace xlib {

namespace {

std::runtime_error systemError(const std::string& what, const std::filesystem::path& path,
                               int code) {
    return std::runtime_error(what + " " + path.string() + ": " + std::strerror(code));
}

// Closes and removes the temporary file unless the write completed.
class TempFile {
public:
    explicit TempFile(const std::filesystem::path& target) {
        // O_EXCL with a fresh name per try; mode 0666 so the umask applies as for any new file.
        static std::atomic<unsigned> counter{0};
        // For the target "/d/a.txt" the names are "/d/.a.txt.<pid>-<n>.part". Keeping the file in
        // the same folder keeps the rename on one file system.
        const std::string stem =
            (target.parent_path() / ("." + target.filename().string() + ".")).string();
        // The code starts as EEXIST so the loop runs at least once. The loop stops on success, on
        // any other error, or after 100 names already taken, and the throw reports the last name
        // tried.
        int code = EEXIST;
        for (int attempt = 0; attempt < 100 && code == EEXIST; ++attempt) {
            path_ = stem + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".part";
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) return;
            code = errno;
        }
        throw systemError("Cannot create", path_, code);
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                throw systemError("Cannot write", path_, errno);
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    // fd_ is cleared before close, so the destructor never closes the descriptor a second time. If
    // close or rename fails, kept_ stays false and the destructor unlinks the temporary file.
    void commitAs(const std::filesystem::path& target) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throw systemError("Cannot write", path_, errno);
        if (::rename(path_.c_str(), target.c_str()) != 0)
            throw systemError("Cannot rename to", target, errno);
        kept_ = true;
    }

private:
    int fd_ = -1;
    std::string path_;
    bool kept_ = false;
};

}  // namespace

void writeFileReplacing(const std::filesystem::path& target, std::string_view bytes) {
    if (target.filename().empty()) throw std::runtime_error("No file name in " + target.string());
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
    TempFile temp(target);
    temp.write(bytes);
    temp.commitAs(target);
}

}  // namespace xlib
