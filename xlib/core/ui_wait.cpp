#include "xlib/core/ui_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include "zorv/client/tlogtest.h"

namespace kq::core {

namespace {

// Per thread, though only the UI thread ever sets it: a wait inside an event run by an outer
// wait does not run events again, so the nesting is one level deep at most.
thread_local bool tServing = false;

}  // namespace

void serveUiWhileWaiting() noexcept {
    QCoreApplication* app = QCoreApplication::instance();
    if (tServing || !app || QThread::currentThread() != app->thread()) return;
    tServing = true;
    try {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } catch (const std::exception& e) {
        zorvCFG("UiWait").error("serveUiWhileWaiting", e.what());
    } catch (...) {
        zorvCFG("UiWait").error("serveUiWhileWaiting", "unknown failure");
    }
    tServing = false;
}

bool servingUiWhileWaiting() noexcept {
    return tServing;
}

}  // namespace kq::core
