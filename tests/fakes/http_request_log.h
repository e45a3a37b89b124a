#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kq::fakes {

// What a fake HTTP peer received, in arrival order (path and query of each request).
// Written by server threads, read and awaited by tests; every wait has a bound.
class HttpRequestLog {
public:
    void add(std::string entry);
    void clear();

    std::vector<std::string> entries() const;
    std::size_t size() const;

    // True once at least count entries are logged, false when bound passes first.
    bool waitForCount(std::size_t count, std::chrono::milliseconds bound) const;
    // True once entry is logged, false when bound passes first.
    bool waitFor(std::string_view entry, std::chrono::milliseconds bound) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> entries_;
};

}  // namespace kq::fakes
