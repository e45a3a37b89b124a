#include "app/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

#include "platform/http/abandon.h"

namespace kq::app {

namespace {

// Written by the signal handler, so plain ints (one StopSignals per process).
int gPipe[2] = {-1, -1};
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onSignal(int) {
    const int saved = errno;
    // At once, whatever the UI thread is doing: a wait for a peer ends within 50 ms.
    kq::http::abandonAll();
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(gPipe[1], &byte, 1);  // a full pipe already wakes the UI
    errno = saved;
}

// The stop is under way; a second signal only makes sure every exchange is abandoned.
void onSignalDuringStop(int) {
    kq::http::abandonAll();
}

void handleWith(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kStopSignals) sigaction(sig, &action, nullptr);
}

}  // namespace

void ignoreBrokenPipes() {
    ::signal(SIGPIPE, SIG_IGN);
}

StopSignals::StopSignals(std::function<void()> onStop) : onStop_(std::move(onStop)) {
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // no signal road; default handlers
    notifier_ = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char buffer[16];
        while (::read(gPipe[0], buffer, sizeof buffer) > 0) {
        }
        if (onStop_) onStop_();
    });
    handleWith(onSignal);
}

StopSignals::~StopSignals() {
    if (!notifier_) return;
    handleWith(onSignalDuringStop);
    notifier_.reset();
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

}  // namespace kq::app
