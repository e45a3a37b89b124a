#pragma once

// Internal to the reflection adapter: QVariant ↔ Value without Qt's loose conversions.

#include <QMetaProperty>
#include <QVariant>
#include <memory>

#include "platform/reflection/enum_info.h"
#include "platform/reflection/property_kind.h"
#include "platform/reflection/value.h"

namespace refl::detail {

PropertyKind kindOf(const QMetaProperty& mp);
std::shared_ptr<const EnumInfo> enumInfoOf(const QMetaProperty& mp);
// The type's own name: an enumeration or set by its unqualified name, std::string as written.
std::string typeNameOf(const QMetaProperty& mp, const EnumInfo* enumInfo);

// The value held by `v` for a property of `kind`; monostate when `v` is not of the expected type.
Value fromQVariant(PropertyKind kind, const QVariant& v);

// A variant of exactly `type` (an integer, enumeration or QFlags type) holding `n`, which the
// caller has range-checked.
QVariant integerVariant(QMetaType type, std::int64_t n);
// A variant of exactly `type` (QString or std::string) holding the UTF-8 text `s`.
QVariant stringVariant(QMetaType type, const std::string& s);

}  // namespace refl::detail
