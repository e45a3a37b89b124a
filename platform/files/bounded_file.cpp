#include "platform/files/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/text/ascii_text.h"

namespace kq::files {
namespace {

constexpr std::size_t kChunkBytes = 64u * 1024u;

// Texts are built with append: GCC 12's -Wrestrict misfires on "literal" + std::string.
FileRead refused(ReadRefusal refusal, const std::filesystem::path& path, std::string_view why) {
    FileRead read;
    read.refusal = refusal;
    read.error.append(path.string()).append(": ").append(why);
    return read;
}

// What a file that is not a regular one is, in words.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder, not a file";
    if (S_ISFIFO(mode)) return "a named pipe, not a regular file";
    if (S_ISCHR(mode)) return "a character device, not a regular file";
    if (S_ISBLK(mode)) return "a block device, not a regular file";
    if (S_ISSOCK(mode)) return "a socket, not a regular file";
    return "not a regular file";
}

std::string tooLarge(std::size_t maxBytes) {
    std::string why("larger than ");
    why.append(std::to_string(maxBytes)).append(" bytes");
    return why;
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

FileRead readRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
    // First by name, so that a pipe or a device is never opened: opening some devices has
    // effects of its own.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR) {
            return refused(ReadRefusal::Missing, path, "does not exist");
        }
        return refused(ReadRefusal::Unreadable, path, kq::text::ErrorText(code));
    }
    if (!S_ISREG(named.st_mode))
        return refused(ReadRefusal::NotRegular, path, kindOf(named.st_mode));
    if (static_cast<std::uintmax_t>(named.st_size) > maxBytes) {
        return refused(ReadRefusal::TooLarge, path, tooLarge(maxBytes));
    }

    // O_NONBLOCK: a pipe swapped in since the check above opens at once instead of waiting for
    // a writer, and is refused below. It changes nothing for a regular file.
    Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) {
        const int code = errno;
        if (code == ENOENT) return refused(ReadRefusal::Missing, path, "does not exist");
        return refused(ReadRefusal::Unreadable, path, kq::text::ErrorText(code));
    }
    struct stat opened {};
    if (::fstat(file.fd, &opened) != 0) {
        return refused(ReadRefusal::Unreadable, path, kq::text::ErrorText(errno));
    }
    if (!S_ISREG(opened.st_mode)) {
        return refused(ReadRefusal::NotRegular, path, kindOf(opened.st_mode));
    }

    FileRead read;
    std::string& bytes = read.bytes;
    // The size the file reports, plus the byte that finds its end: one read for most files.
    bytes.reserve(std::min<std::size_t>(static_cast<std::size_t>(opened.st_size), maxBytes) + 1);
    for (;;) {
        // One byte past the limit tells a file that is too large from one that fits exactly.
        const std::size_t room = maxBytes - bytes.size() + 1;
        const std::size_t had = bytes.size();
        const std::size_t want = std::min(room, std::max(kChunkBytes, bytes.capacity() - had));
        bytes.resize(had + want);
        const ssize_t n = ::read(file.fd, bytes.data() + had, want);
        const int code = errno;
        bytes.resize(had + (n > 0 ? static_cast<std::size_t>(n) : 0));
        if (n < 0) {
            if (code == EINTR) continue;
            return refused(ReadRefusal::Unreadable, path, kq::text::ErrorText(code));
        }
        if (n == 0) break;
        if (static_cast<std::size_t>(n) >= room) {
            return refused(ReadRefusal::TooLarge, path, tooLarge(maxBytes));
        }
    }
    return read;
}

}  // namespace kq::files
