/*
 * Registers each group of program classes by name in the process's class registry.
 */
#include "app/program_classes.h"

#include "app/device/kqz_globals.h"
#include "platform/reflection/class_registry.h"
#include "xlib/loginfo/log_info_startup.h"
#include "xlib/services/update/register_service_classes.h"
#include "xlib/settings/register_settings_classes.h"

void kq::app::registerProgramClasses() {
    kq::refl::ClassRegistry& registry = kq::refl::classRegistry();
    kq::settings::registerSettingsClasses(registry);
    // Unlike the other groups, the device group fetches the registry itself rather than taking it
    // as an argument.
    kq::device::registerDeviceClasses();
    kq::loginfo::registerInfoClasses(registry);
    kq::services::registerServiceClasses(registry);
}
