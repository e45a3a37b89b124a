/*
 * Makes the dialog's Host and ServiceURI, trimmed of blanks, and its CAFile the process's icon
 * server settings.
 */
#include "xlib/ui/icons/txiconscfg.h"

#include "xlib/services/files/icon_url.h"

txIconsCFG::txIconsCFG() = default;

void txIconsCFG::apply() const {
    kq::services::setIconServerSettings(
        {Host.trimmed().toStdString(), ServiceURI.trimmed().toStdString(), CAFile.toStdString()});
}
