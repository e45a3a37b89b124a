#include "xlib/loginfo/tnw.h"

#include "platform/sysinfo/live_system_source.h"

QString tnw::GetHostName() {
    return QString::fromStdString(kq::sysinfo::LiveSystemSource().hostName());
}
