#pragma once

class QWidget;

namespace kq3 {

// Closing `mainWindow` ends the event loop even while other windows are open.
void quitWhenClosed(QWidget* mainWindow);

}  // namespace kq3
