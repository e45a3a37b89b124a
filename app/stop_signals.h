#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace kq::app {

// SIGINT and SIGTERM close the program the way the user does: the handler only writes a byte
// to a pipe, and the UI thread reads it and runs `onStop` (closing the main window). Make one on
// the UI thread after the application object exists; destroying it restores the old handlers.
class StopSignals {
public:
    explicit StopSignals(std::function<void()> onStop);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    std::function<void()> onStop_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kq::app
