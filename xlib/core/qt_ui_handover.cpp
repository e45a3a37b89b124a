#include "xlib/core/qt_ui_handover.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "zorv/client/tlogtest.h"

namespace kq::core {

QtUiHandover::QtUiHandover() : receiver_(std::make_unique<QObject>()) {
    if (!QCoreApplication::instance() || QThread::currentThread() != qApp->thread())
        zorvCFG("UiHandover").error("create", "not on the application's main thread");
}

QtUiHandover::~QtUiHandover() {
    // Close first: no worker may post to the receiver once it is going.
    close();
}

void QtUiHandover::wakeUi() {
    // One event per queued call; serve drains what is there, so a late event finds nothing.
    QMetaObject::invokeMethod(
        receiver_.get(), [this] { serve(); }, Qt::QueuedConnection);
}

}  // namespace kq::core
