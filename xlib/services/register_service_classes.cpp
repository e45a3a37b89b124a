/*
 * Adds five reflected record classes to the given class registry: the three file records plus the
 * update settings and the saved version record. Readers can then build any of them by class name.
 */
#include "xlib/services/register_service_classes.h"

#include "platform/reflection/class_registry.h"
#include "xlib/services/kqzfile.h"
#include "xlib/services/kqzfilelist.h"
#include "xlib/services/kqzfilepath.h"
#include "xlib/services/txappupdatecfg.h"
#include "xlib/services/txverinfo.h"

void registerServiceClasses(kq::refl::ClassRegistry& registry) {
    registry.add<kqzFile>();
    registry.add<kqzFileList>();
    registry.add<KQzFilePath>();
    registry.add<txAppUpdateCFG>();
    registry.add<txSavedVerInfo>();
}
