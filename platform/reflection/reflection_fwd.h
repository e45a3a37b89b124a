#pragma once

// Forward declarations of the reflection types that other libraries name by pointer or
// reference only, so their headers need not open this library's namespace.

namespace kq::refl {
class ClassProperties;
class ClassRegistry;
class Property;
}  // namespace kq::refl
