#pragma once

#include <chrono>

// The icon store's place in the program: its settings and the hooks through which the library
// below it (the information registry) asks for icons.
namespace kq::ui {

// Reads CFG/(txIconsCFG).json (a missing file leaves no icon server), applies it and installs
// the information registry's icon hooks. On the UI thread, after the settings classes and the
// logging client have started.
void startIconStore();
// Removes the hooks, frees the "xlib" store and stops the icon thread, waiting at most `bound`
// for its job under way (transfers already abandoned end at once). False when the thread did
// not end in time: it still uses HTTP and the logging client. On the UI thread, after the
// windows are gone and before the logging client and HTTP go.
bool stopIconStore(std::chrono::milliseconds bound = std::chrono::milliseconds(1000));

// The hooks alone: txInfo::icon asks the "xlib" store (xlIcons) whether it has the class's
// icon, and txInfoMan::GetIcons loads every icon of that set. The store lives on the UI thread;
// a question from another thread is answered from the names the store answered before, without
// waiting for the UI thread, and GetIcons from another thread is posted to it.
void installIconStoreHooks();
void removeIconStoreHooks();

}  // namespace kq::ui
