#pragma once

#include <string>
#include <string_view>

#include "platform/reflection/tmethod.h"

class QObject;
struct QMetaObject;

namespace kq::refl {

// Whether `cls` (or an ancestor below Qt's own classes) has a published method named `name`
// (ASCII letters compared without case).
bool hasPublishedMethod(const QMetaObject& cls, std::string_view name);

// The name of the published method of `root`'s class that `handler` calls: the handler's method
// as `root`'s class declares or inherits it. Empty when the handler names no published method of
// its object, or that method is not one of `root`'s class.
std::string publishedMethodName(const QObject& root, const TMethod& handler);

// A handler calling `root`'s published method named `name` (its declared spelling); unassigned
// when `root`'s class has none of that name.
TMethod bindPublishedMethod(QObject& root, std::string_view name);

// Calls the handler's method with `sender` when the method takes one QObject*, without arguments
// when it takes none. False when the handler is unassigned or names no such method.
bool callEvent(const TMethod& handler, QObject* sender);

}  // namespace kq::refl
