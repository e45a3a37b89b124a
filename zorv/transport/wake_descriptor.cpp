#include "zorv/transport/wake_descriptor.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace kq::logtransport {

namespace {

int newEventDescriptor() {
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    return fd;
}

}  // namespace

WakeDescriptor::WakeDescriptor() : fd_(newEventDescriptor()) {}

WakeDescriptor::~WakeDescriptor() {
    ::close(fd_);
}

void WakeDescriptor::signal() const {
    const uint64_t one = 1;
    // Fails only when the counter is near its maximum, and then the poll wakes anyway.
    [[maybe_unused]] const auto written = ::write(fd_, &one, sizeof one);
}

void WakeDescriptor::drain() const {
    uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(fd_, &count, sizeof count);
}

}  // namespace kq::logtransport
