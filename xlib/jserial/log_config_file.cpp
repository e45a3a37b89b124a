/*
 * Points a tLogCFG at the "zorv" folder beside the executable and loads its file through a fresh
 * TJSerial. A folder that cannot be created is logged, and the load still goes on.
 */
#include "xlib/jserial/log_config_file.h"

#include "xlib/jserial/tjserial.h"
#include "xlib/settings/exe_folder.h"
#include "zorv/client/tlogcfg.h"
#include "zorv/client/tlogtest.h"

namespace kq::jserial {

std::string logConfigFolder() {
    return kq::settings::executableFolder().toStdString() + "/zorv";
}

void loadLogConfigFile(tLogCFG& store) {
    const std::string folder = logConfigFolder();
    if (!store.setFolder(folder))
        kq::log::zorvOf(store).error("create folder", folder + ": it could not be created", xError);
    // The store supplies the file name; the load itself goes through Loadobject.
    store.Load([](tLogCFG& target, const std::string& fn) {
        TJSerial front;
        front.Loadobject(&target, fn);
    });
}

}  // namespace kq::jserial
