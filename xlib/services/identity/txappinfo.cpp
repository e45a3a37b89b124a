#include "xlib/services/identity/txappinfo.h"

#include "xlib/services/identity/txappman.h"

// Fixes the displayed facts once, at construction, from the process's executable path and
// arguments and the administrator test.
txAppInfo::txAppInfo(const kq::services::AppProcess& process)
    : process_(process.exePath),
      folder_(kq::services::folderOf(process.exePath)),
      admin_(txAppMan::IsAdmin()),
      params_(kq::services::displayCommandLine(process.exePath, process.args)) {}
