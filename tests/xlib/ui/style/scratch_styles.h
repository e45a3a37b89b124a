#pragma once

// The styler on a styles folder of the test's own: while a ScratchStyles lives, the styler lists
// `folder`/Styles (empty at first) and no style is current or active; when it goes, the styler
// lists its folder again, with none current. `folder` must outlive it.

#include <filesystem>

#include "fakes/temp_folder.h"
#include "xlib/ui/style/txstyler.h"

class ScratchStyles {
public:
    explicit ScratchStyles(const kq::fakes::TempFolder& folder) {
        kq::ui::resetActiveStyle();
        xStyles().CurrentStyle = nullptr;
        xStyles().Dir = (folder.path() / "Styles").string();
        std::filesystem::create_directories(xStyles().Dir);
        xStyles().LoadStyles();
    }
    ~ScratchStyles() {
        xStyles().CurrentStyle = nullptr;
        xStyles().LoadStyles();
        kq::ui::resetActiveStyle();
    }

    ScratchStyles(const ScratchStyles&) = delete;
    ScratchStyles& operator=(const ScratchStyles&) = delete;
};
