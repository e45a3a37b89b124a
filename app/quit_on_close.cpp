#include "app/quit_on_close.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "app/program_stop.h"

namespace kq::app {

namespace {

// Watches the close request; whether the window accepted it shows only afterwards, when it is
// hidden, so the check runs from the event loop. exit rather than quit: quit first asks every
// other window to close, and one that refused would keep the program running.
class QuitOnClose : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            QPointer<QWidget> window = static_cast<QWidget*>(watched);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [window] {
                    if (!window || !window->isVisible()) stopProgram(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

}  // namespace

void quitWhenClosed(QWidget* mainWindow) {
    mainWindow->installEventFilter(new QuitOnClose(mainWindow));
}

}  // namespace kq::app
