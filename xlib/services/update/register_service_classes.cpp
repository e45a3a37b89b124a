/*
 * Adds five reflected record classes to the given class registry: three for files, plus the
 * self-update settings and the saved version record. Readers can then create any of them by class
 * name.
 */
#include "xlib/services/update/register_service_classes.h"

#include "platform/reflection/class_registry.h"
#include "xlib/services/files/kqzfile.h"
#include "xlib/services/files/kqzfilelist.h"
#include "xlib/services/files/kqzfilepath.h"
#include "xlib/services/update/txappupdatecfg.h"
#include "xlib/services/update/txverinfo.h"

void kq::services::registerServiceClasses(kq::refl::ClassRegistry& registry) {
    registry.add<kqzFile>();
    registry.add<kqzFileList>();
    registry.add<KQzFilePath>();
    registry.add<txAppUpdateCFG>();
    registry.add<txSavedVerInfo>();
}
