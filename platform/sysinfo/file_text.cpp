#include "platform/sysinfo/file_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kq::sysinfo {

std::string readFileText(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n < 0) text.clear();  // a half-read value is worse than none
            break;
        }
    }
    ::close(fd);
    return text;
}

}  // namespace kq::sysinfo
