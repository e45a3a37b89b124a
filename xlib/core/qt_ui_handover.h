#pragma once

#include <QObject>
#include <memory>

#include "xlib/core/queued_ui_handover.h"

namespace kq::core {

// The hand-over service of the program: queued calls run on the UI (main) thread's Qt event
// loop. Construct it on that thread once the application object exists; close it, stop the
// workers and only then destroy it (on the same thread).
class QtUiHandover : public QueuedUiHandover {
public:
    QtUiHandover();
    ~QtUiHandover() override;

protected:
    void wakeUi() override;

private:
    // Lives on the UI thread; its queued events die with it, so none can outlive the service.
    std::unique_ptr<QObject> receiver_;
};

}  // namespace kq::core
