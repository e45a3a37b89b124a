#pragma once

// Forward declarations of the system facts' types that other libraries name by pointer or
// reference only, so their headers need not open this library's namespace.

namespace kq::sysinfo {
class SystemSource;
struct NetAdapter;
struct NetworkInfo;
}  // namespace kq::sysinfo
