#include "app/log_ui_hooks.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <utility>

#include "xlib/core/ui_handover.h"

namespace kq::app {

kq::log::LogUiHooks logUiHooks() {
    kq::log::LogUiHooks hooks;
    hooks.showMessage = [](const std::string& text) {
        kq::core::callOnUi([text] {
            QMessageBox::warning(nullptr, QStringLiteral("KQ3 Switch"),
                                 QString::fromStdString(text));
        });
    };
    hooks.requestQuit = [] { kq::core::postToUi([] { QCoreApplication::exit(0); }); };
    hooks.callOnUi = [](std::function<void()> fn) {
        return kq::core::callOnUi(std::move(fn)) == kq::core::HandoverResult::Ran;
    };
    return hooks;
}

}  // namespace kq::app
