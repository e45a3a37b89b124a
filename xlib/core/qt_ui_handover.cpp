#include "xlib/core/qt_ui_handover.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "zorv/client/tlogtest.h"

namespace kq::core {

namespace {

// Woken by name, so the queued event is made and read inside Qt alone: a functor's captures
// would be written on the worker and read on the UI thread, ordered only by Qt's event queue,
// which ThreadSanitizer cannot see.
class Receiver : public QObject {
    Q_OBJECT
public:
    explicit Receiver(QtUiHandover& handover) : handover_(handover) {}
    Q_INVOKABLE void serve() { handover_.serve(); }

private:
    QtUiHandover& handover_;
};

}  // namespace

QtUiHandover::QtUiHandover() : receiver_(std::make_unique<Receiver>(*this)) {
    if (!QCoreApplication::instance() || QThread::currentThread() != qApp->thread())
        zorvCFG("UiHandover").error("create", "not on the application's main thread");
}

QtUiHandover::~QtUiHandover() {
    // Close first: no worker may post to the receiver once it is going.
    close();
}

void QtUiHandover::wakeUi() {
    // One event per queued call; serve drains what is there, so a late event finds nothing.
    QMetaObject::invokeMethod(receiver_.get(), "serve", Qt::QueuedConnection);
}

}  // namespace kq::core

#include "qt_ui_handover.moc"
