#include "zorv/transport/process_facts.h"

#include <malloc.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

// Present when a sanitizer replaces the allocator, which mallinfo2 then knows nothing about.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace kq::logtransport {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 as days since 1899-12-30

// Zone offsets fit in 18 bits; the second they were read for sits above them.
constexpr int kOffsetBits = 18;
constexpr int64_t kOffsetBias = int64_t{1} << (kOffsetBits - 1);

int64_t zoneOffsetSeconds(std::time_t at) {
    std::tm local{};
    if (!localtime_r(&at, &local)) return 0;
    return local.tm_gmtoff;
}

}  // namespace

std::string executableName() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.stem().string();
}

uint32_t processId() {
    return static_cast<uint32_t>(::getpid());
}

uint32_t currentThreadId() {
    thread_local const auto id = static_cast<uint32_t>(::syscall(SYS_gettid));
    return id;
}

double localNowDays() {
    // (second << kOffsetBits) | (offset + bias); one word, so readers never see a torn pair.
    static std::atomic<int64_t> cached{-1};
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    const int64_t second = micros / 1000000;
    int64_t packed = cached.load(std::memory_order_relaxed);
    if (packed < 0 || (packed >> kOffsetBits) != second) {
        packed = (second << kOffsetBits) |
                 (zoneOffsetSeconds(static_cast<std::time_t>(second)) + kOffsetBias);
        cached.store(packed, std::memory_order_relaxed);
    }
    const int64_t offset = (packed & ((int64_t{1} << kOffsetBits) - 1)) - kOffsetBias;
    return kUnixEpochDays +
           (static_cast<double>(micros) / 1e6 + static_cast<double>(offset)) / kSecondsPerDay;
}

int64_t allocatedBytes() {
    if (__sanitizer_get_current_allocated_bytes)
        return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

}  // namespace kq::logtransport
