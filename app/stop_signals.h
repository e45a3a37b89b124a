#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace kq::app {

// SIGINT, SIGTERM and SIGHUP close the program the way the user does: the handler only writes a
// byte to a pipe, and the UI thread reads it and runs `onStop` (closing the main window). Make
// one on the UI thread after the application object exists. Destroying it (the stop has begun)
// leaves a handler that only abandons the exchanges in flight: a second signal during the stop
// does not cut the log's flush short.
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

// A write to a closed pipe or socket (stderr piped to a reader that left) fails with EPIPE
// instead of ending the process. Call first thing in main.
void ignoreBrokenPipes();

}  // namespace kq::app
