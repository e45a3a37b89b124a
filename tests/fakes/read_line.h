#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace kq::fakes {

// The first line a child program writes to `fd` (without its line end), waiting at most `bound`;
// what arrived so far when the bound passes or the pipe closes.
inline std::string readLine(int fd, std::chrono::milliseconds bound) {
    using namespace std::chrono_literals;
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    return line.substr(0, line.find('\n'));
}

}  // namespace kq::fakes
