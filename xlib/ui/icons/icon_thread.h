#pragma once

#include <chrono>
#include <functional>

// The icon thread: one worker of the process on which every icon store lists its set and
// downloads its icons, so the UI thread never waits for the icon server. Jobs run one at a time
// in the order they were given, which keeps the order of requests a synchronous store made
// (a listing shared by the stores of one window is still made once). A job hands its result to
// the UI thread itself (kq::core::postToUi). The thread, a kq::core::SerialWorker, is made by the
// first job and named kIconThreadName for the OS.
namespace kq::ui {

inline constexpr const char* kIconThreadName = "icon thread";

// Queues `job` for the icon thread; false (and `job` dropped) while stopped.
bool runOnIconThread(std::function<void()> job);

// Drops the queued jobs, refuses new ones and waits at most `bound` for the job under way to
// end (a transfer ends once kq::http::abandonAll ran or its store's cancel flag is set). True
// when the thread has ended or never ran; false leaves it to end alone: it only touches objects
// that are never destroyed and the job's own. Any thread but the icon thread.
bool stopIconThread(std::chrono::milliseconds bound);
// Takes jobs again after a stop (tests that stop and start within one process).
void resumeIconThread();

// The icon thread is running a job or has one queued.
bool iconThreadBusy();

}  // namespace kq::ui
