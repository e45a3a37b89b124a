#pragma once

namespace kq::refl {
class ClassRegistry;
}

// Registers the reflected record classes of the file service by class name (kqzFile,
// kqzFileList, KQzFilePath), so readers can create them; the start-up calls it once.
void registerServiceClasses(kq::refl::ClassRegistry& registry);
