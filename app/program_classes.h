#pragma once

namespace kq::app {

// Registers by name, in the process's class registry, every class the program's readers create
// by name: the settings classes, the device's records, the system facts, and the file
// service's and the self-update's records. The start-up calls it once; again is harmless.
void registerProgramClasses();

}  // namespace kq::app
