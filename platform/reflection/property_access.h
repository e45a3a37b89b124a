#pragma once

// Internal to the reflection adapter: the one place that talks to QMetaProperty, and QVariant ↔
// Value without Qt's loose conversions.

#include <QMetaType>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/reflection/enum_info.h"
#include "platform/reflection/property_kind.h"
#include "platform/reflection/value.h"

class QObject;
struct QMetaObject;

namespace kq::refl::detail {

// How a property's value is fetched: straight into storage of its own C++ type through the
// meta-call, or (Generic) through QMetaProperty and a QVariant. Chosen once per property.
enum class ReadPath : std::uint8_t {
    Generic,
    Int,
    LongLong,
    Double,
    Bool,
    QString,
    StdString,
    QStringList,
    DateTime,
    Color,
    Object,
    SignedInt4,    // a 4-byte enumeration with signed values
    UnsignedInt4,  // a 4-byte enumeration with unsigned values, or a 4-byte set
};

// What the adapter keeps of property `index` (absolute) of class `cls`.
struct PropertyFacts {
    std::string name;
    std::string typeName;  // see Property::typeName
    PropertyKind kind = PropertyKind::Other;
    ReadPath readPath = ReadPath::Generic;
    bool readable = false;
    bool writable = false;
    bool published = true;
    bool isEvent = false;                    // of type TMethod (kind Other)
    const QMetaObject* classType = nullptr;  // Class and List only
    std::shared_ptr<const EnumInfo> enumInfo;
};
PropertyFacts factsOf(const QMetaObject& cls, int index);

// The value of property `index` of `owner` on `object` (of `owner` or a subclass).
Value readValue(const QMetaObject& owner, int index, PropertyKind kind, ReadPath path,
                const QObject& object);

// String and StringList into caller-owned storage (capacity reused); false when readValue would
// give monostate.
bool readTextInto(const QMetaObject& owner, int index, ReadPath path, const QObject& object,
                  std::string& out);
bool readLinesInto(const QMetaObject& owner, int index, ReadPath path, const QObject& object,
                   std::vector<std::string>& out);

// The same, leaving a QString (QStringList) as it is: into `utf16` when the meta-call hands one
// out, else into `utf8` as above. One meta-call either way.
enum class HeldAs : std::uint8_t { None, Utf8, Utf16 };
HeldAs readTextAsHeld(const QMetaObject& owner, int index, ReadPath path, const QObject& object,
                      QString& utf16, std::string& utf8);
HeldAs readLinesAsHeld(const QMetaObject& owner, int index, ReadPath path, const QObject& object,
                       QStringList& utf16, std::vector<std::string>& utf8);

// Writes the value at `slot`, which must be of the property's exact C++ type (the one its
// ReadPath names), through the meta-call as QMetaProperty::write does once its variant holds that
// type, without the variant. False when the meta-call reports a refusal.
bool writeFrom(int index, QObject& object, const void* slot);

// The value as the meta-object hands it out (an invalid variant when it cannot be read).
QVariant readVariant(const QMetaObject& owner, int index, const QObject& object);

// The property's exact type, and a write of a variant of exactly that type.
QMetaType metaTypeOf(const QMetaObject& owner, int index);
bool writeVariant(const QMetaObject& owner, int index, QObject& object, const QVariant& v);

// The value held by `v` for a property of `kind`; monostate when `v` is not of the expected type.
Value fromQVariant(PropertyKind kind, const QVariant& v);

// A variant of exactly `type` (an integer, enumeration or QFlags type) holding `n`, which the
// caller has range-checked.
QVariant integerVariant(QMetaType type, std::int64_t n);
// A variant of exactly `type` (QString or std::string) holding the UTF-8 text `s`.
QVariant stringVariant(QMetaType type, const std::string& s);

}  // namespace kq::refl::detail
