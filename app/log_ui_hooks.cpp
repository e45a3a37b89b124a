/*
 * Builds the logging client's UI hooks, each routed through the UI hand-over service.
 */
#include "app/log_ui_hooks.h"

#include <QMessageBox>
#include <QString>
#include <functional>
#include <utility>

#include "app/program_stop.h"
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
    // The quit is posted rather than called, so stopProgram runs from the event loop.
    hooks.requestQuit = [] { kq::core::postToUi([] { stopProgram(0); }); };
    hooks.callOnUi = [](std::function<void()> fn) {
        // True only when the hand-over reports that it ran the function.
        return kq::core::callOnUi(std::move(fn)) == kq::core::HandoverResult::Ran;
    };
    return hooks;
}

}  // namespace kq::app
