/*
 * Passes the trimmed host and service path, and the CA file as typed, to the icon server settings.
 */
#include "xlib/ui/txiconscfg.h"

#include "xlib/services/icon_url.h"

txIconsCFG::txIconsCFG() = default;

void txIconsCFG::apply() const {
    kq::services::setIconServerSettings(
        {Host.trimmed().toStdString(), ServiceURI.trimmed().toStdString(), CAFile.toStdString()});
}
