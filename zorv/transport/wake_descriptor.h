#pragma once

namespace kq::logtransport {

// An event descriptor a thread's poll watches: signal() makes it readable (from any thread),
// drain() takes what was signalled so the next poll waits again. Closed with this.
class WakeDescriptor {
public:
    WakeDescriptor();
    ~WakeDescriptor();
    WakeDescriptor(const WakeDescriptor&) = delete;
    WakeDescriptor& operator=(const WakeDescriptor&) = delete;

    int fd() const { return fd_; }
    void signal() const;
    void drain() const;

private:
    const int fd_;
};

}  // namespace kq::logtransport
