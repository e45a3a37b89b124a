#pragma once

#include <string_view>

namespace kq {

// Names the calling thread for the operating system, so that `top -H`, a debugger and
// /proc/<pid>/task/<tid>/comm tell the program's threads apart. Linux keeps 15 bytes of it; a
// longer name is cut there. docs/map.md's table of threads lists the names.
void nameThisThread(std::string_view name);

}  // namespace kq
