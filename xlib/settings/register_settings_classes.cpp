/*
 * Adds TAO, tXJItem, tXJOps, tXJGlobalSettings, txjSaver and txjFileSaver to the given registry,
 * each through the registry's add template.
 */
#include "xlib/settings/register_settings_classes.h"

#include "platform/reflection/class_registry.h"
#include "xlib/settings/tao.h"
#include "xlib/settings/txj_file_saver.h"
#include "xlib/settings/txjitem.h"
#include "xlib/settings/txjops.h"
#include "xlib/settings/xj_globals.h"

void kq::settings::registerSettingsClasses(kq::refl::ClassRegistry& registry) {
    registry.add<TAO>();
    registry.add<tXJItem>();
    registry.add<tXJOps>();
    registry.add<tXJGlobalSettings>();
    registry.add<txjSaver>();
    registry.add<txjFileSaver>();
}
