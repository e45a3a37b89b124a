#pragma once

#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflection/enum_info.h"
#include "platform/reflection/property_kind.h"
#include "platform/reflection/tmethod.h"
#include "platform/reflection/value.h"

class QObject;
struct QMetaObject;

namespace kq::refl {

namespace detail {
enum class ReadPath : std::uint8_t;
}

// Why a write was refused.
enum class SetStatus {
    Ok,
    NotWritable,   // read-only property
    WrongType,     // the value's alternative does not fit the kind ("abc" for a Boolean)
    OutOfRange,    // fits the kind but not the type (500.5 for an integer, 7 for a 3-value enum)
    NotSupported,  // kinds List and Other are never set by value
    Failed,        // the setter refused
};

// "ok", "read-only", "wrong type", "out of range", "not supported", "setter failed".
std::string_view describe(SetStatus status);

// One property of a reflected class. Copyable, cheap; valid for the life of the process.
class Property {
public:
    const std::string& name() const { return name_; }
    PropertyKind kind() const { return kind_; }
    // The type's name: "int", "qlonglong", "QString", "std::string", "TDateTime", "TAlphaColor",
    // "tKQZDevice*", "TObjectList<tKQZUnit>*"; an enumeration or set by its unqualified Q_ENUM /
    // Q_FLAG name ("TBrushKind", "TCorners").
    const std::string& typeName() const { return typeName_; }

    bool isReadable() const { return readable_; }
    bool isWritable() const { return writable_; }
    bool isReadOnly() const { return !writable_; }
    // Published (the default) or public-only: declared with DESIGNABLE false. Files, dumps and the
    // inspector take published properties only.
    bool isPublished() const { return published_; }
    // An event: a property of type TMethod. Its kind is Other (read() gives std::monostate); it
    // is read and written with readEvent and writeEvent.
    bool isEvent() const { return isEvent_; }

    // The class whose declaration this is (for a redeclared property: the most derived one).
    const QMetaObject* declaringClass() const { return declaringClass_; }
    // The class that declared it first in the chain, Qt's own classes aside (for a redeclared
    // property: the base's; otherwise declaringClass).
    const QMetaObject* firstDeclaringClass() const { return firstDeclaringClass_; }
    // Class and List: the declared class of the pointer; otherwise null.
    const QMetaObject* classType() const { return classType_; }
    // Enumeration and Set: names and values; otherwise null.
    const EnumInfo* enumInfo() const { return enumInfo_.get(); }

    // Attribute `key` of this property: Q_CLASSINFO("<property>@<key>", "<value>") in the
    // declaring class or any class of the object (a derived class's entry wins).
    std::optional<std::string> attribute(std::string_view key) const;
    bool hasAttribute(std::string_view key) const { return attribute(key).has_value(); }

    // The current value (see Value for the alternative per kind); std::monostate when the property
    // cannot be read or `object` is not of the class the list was made for (or a subclass).
    // An exception thrown by the getter or setter passes through to the caller.
    Value read(const QObject& object) const;
    // Says that the object is of the class the property list was made for, or a subclass (the
    // list came from the object's own class): the reads that take it do not test that again.
    struct OwnClass {};
    Value read(const QObject& object, OwnClass) const;

    // The same value for the text kinds without building a Value: String into `out` (UTF-8),
    // StringList into `lines`, both reusing the caller's storage, so a writer going through many
    // objects hardly allocates. False (storage unspecified) where read() gives std::monostate or
    // the property is of another kind.
    bool readText(const QObject& object, std::string& out) const;
    bool readLines(const QObject& object, std::vector<std::string>& lines) const;

    // The same read, one per call, that leaves a text held as QString (QStringList) as it is:
    // into `utf16` then, else into `utf8` as readText (readLines) does. Says which was filled;
    // None where readText would answer false.
    enum class TextForm : std::uint8_t { None, Utf8, Utf16 };
    TextForm readTextAsHeld(const QObject& object, QString& utf16, std::string& utf8) const;
    TextForm readLinesAsHeld(const QObject& object, QStringList& utf16,
                             std::vector<std::string>& utf8) const;
    TextForm readTextAsHeld(const QObject& object, OwnClass, QString& utf16,
                            std::string& utf8) const;
    TextForm readLinesAsHeld(const QObject& object, OwnClass, QStringList& utf16,
                             std::vector<std::string>& utf8) const;

    // An event's handler; nothing when the property is no event, cannot be read or `object` is
    // not of the class the list was made for.
    std::optional<TMethod> readEvent(const QObject& object) const;
    // Sets an event's handler (an unassigned one removes it): NotSupported for a property that is
    // no event, NotWritable without a write accessor.
    SetStatus writeEvent(QObject& object, const TMethod& handler) const;

    // Strict write: the value must fit the kind without loose conversion.
    //   Integer, Int64: std::int64_t in the type's range, or a double with no fraction in range
    //   Float: double or std::int64_t (float properties: within float's range)
    //   DateTime: TDateTime, double or std::int64_t (days)
    //   Color: TAlphaColor, or std::int64_t in 0..0xFFFFFFFF
    //   String: std::string      Char: char16_t, or a std::string of exactly one UTF-16 unit
    //   Boolean: bool only       StringList: std::vector<std::string>
    //   Enumeration: std::int64_t naming an entry   Set: std::int64_t of entry bits only
    //   Class: QObject* (null or an object of the declared class)   Variant: VariantBox
    // A refused write leaves the property unchanged.
    SetStatus write(QObject& object, const Value& value) const;
    // write() of a std::string and of a std::vector<std::string>, without building a Value.
    SetStatus writeText(QObject& object, const std::string& text) const;
    SetStatus writeLines(QObject& object, const std::vector<std::string>& lines) const;

private:
    friend class ClassProperties;
    Property() = default;

    const QMetaObject* ownerClass_ = nullptr;  // class the property list was built for
    const QMetaObject* declaringClass_ = nullptr;
    const QMetaObject* firstDeclaringClass_ = nullptr;
    const QMetaObject* classType_ = nullptr;
    int index_ = -1;  // property index within ownerClass_
    std::string name_;
    std::string typeName_;
    PropertyKind kind_ = PropertyKind::Other;
    detail::ReadPath readPath_{};  // how read() fetches the value, chosen once
    bool readable_ = false;
    bool writable_ = false;
    bool published_ = true;
    bool isEvent_ = false;
    std::shared_ptr<const EnumInfo> enumInfo_;

    // Hands the value at `slot`, of the property's exact C++ type, to the setter.
    SetStatus writeSlot(QObject& object, const void* slot) const;
};

}  // namespace kq::refl
