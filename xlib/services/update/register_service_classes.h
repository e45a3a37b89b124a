#pragma once

namespace kq::refl {
class ClassRegistry;
}

namespace kq::services {

// Registers the reflected record classes of the file service (kqzFile, kqzFileList,
// KQzFilePath) and of the self-update (txAppUpdateCFG, txSavedVerInfo) by class name, so readers
// can create them; the start-up calls it once.
void registerServiceClasses(kq::refl::ClassRegistry& registry);

}  // namespace kq::services
