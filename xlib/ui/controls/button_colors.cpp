/*
 * Keeps one process-wide styler in an atomic pointer; styleButtonColors loads it and answers false
 * when none is installed.
 */
#include "xlib/ui/controls/button_colors.h"

#include <atomic>

namespace kq::ui {
namespace {

std::atomic<ButtonStyler> installed{nullptr};

}  // namespace

void setButtonStyler(ButtonStyler styler) {
    installed.store(styler);
}

bool styleButtonColors(ButtonColors& colors) {
    const ButtonStyler styler = installed.load();
    return styler != nullptr && styler(colors);
}

}  // namespace kq::ui
