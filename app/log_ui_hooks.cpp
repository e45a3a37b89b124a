#include "app/log_ui_hooks.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QString>

#include "xlib/core/ui_handover.h"
#include "zorv/client/log_hooks.h"

namespace kq::app {

void installLogUiHooks() {
    LogUiHooks hooks;
    hooks.showMessage = [](const std::string& text) {
        kq::core::callOnUi([text] {
            QMessageBox::warning(nullptr, QStringLiteral("KQ3 Switch"),
                                 QString::fromStdString(text));
        });
    };
    hooks.requestQuit = [] { kq::core::postToUi([] { QCoreApplication::exit(0); }); };
    setLogUiHooks(std::move(hooks));
}

void removeLogUiHooks() {
    setLogUiHooks({});
}

}  // namespace kq::app
