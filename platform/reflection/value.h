#pragma once

#include <QVariant>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/reflection/talphacolor.h"
#include "platform/reflection/tdatetime.h"

class QObject;

namespace kq::refl {

// A QVariant held on purpose (the Variant kind); boxed so that a string literal never silently
// turns into one.
struct VariantBox {
    QVariant value;

    friend bool operator==(const VariantBox& a, const VariantBox& b) { return a.value == b.value; }
};

// One property value as the adapter reads and writes it. Which alternative a read gives depends
// on the property kind only:
//   Integer, Int64, Enumeration (its value), Set (its bit mask) → std::int64_t
//   Float → double   DateTime → TDateTime   Color → TAlphaColor   Boolean → bool
//   String → std::string (UTF-8)   Char → char16_t   StringList → std::vector<std::string>
//   Class, List → QObject* (may be null)   Variant → VariantBox
//   unreadable property or kind Other → std::monostate
using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string, char16_t,
                           TDateTime, TAlphaColor, std::vector<std::string>, QObject*, VariantBox>;

}  // namespace kq::refl
