#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

// Busy threads, one per core, for as long as it lives, at the lowest priority: races that only
// show on a loaded machine show here too, and other work on the machine still goes first.
class MachineLoad {
public:
    MachineLoad() {
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i)
            spinners_.emplace_back([this] {
                ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~MachineLoad() {
        stop_ = true;
        for (auto& t : spinners_) t.join();
    }
    MachineLoad(const MachineLoad&) = delete;
    MachineLoad& operator=(const MachineLoad&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> spinners_;
};
