#pragma once

class QWidget;

namespace kq::app {

// Closing `mainWindow` ends the event loop even while other windows are open.
void quitWhenClosed(QWidget* mainWindow);

}  // namespace kq::app
