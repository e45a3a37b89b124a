/*
 * Builds the application's facts from its process record: its path, the folder holding it, its
 * admin status and a display form of its command line.
 */
#include "xlib/services/txappinfo.h"

#include "xlib/services/txappman.h"

txAppInfo::txAppInfo(const xlib::AppProcess& process)
    : process_(process.exePath),
      folder_(xlib::folderOf(process.exePath)),
      admin_(txAppMan::IsAdmin()),
      params_(xlib::displayCommandLine(process.exePath, process.args)) {}
