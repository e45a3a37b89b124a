#pragma once

#include "platform/reflection/reflection_fwd.h"

namespace kq::settings {

// Registers the reflected classes of this library by class name (TAO, tXJItem, tXJOps,
// tXJGlobalSettings), so readers can create them; the start-up calls it once.
void registerSettingsClasses(kq::refl::ClassRegistry& registry);

}  // namespace kq::settings
