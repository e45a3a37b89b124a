#pragma once

#include <string_view>

namespace kq::refl {

// What a published property holds, in the terms the JSON writer, reader, inspector and dumps use.
// C++ type of the property → kind:
//   int, unsigned, short, unsigned short → Integer     qint64 (long long), long → Int64
//   double, float → Float          TDateTime → DateTime     TAlphaColor → Color
//   QString, std::string → String  QChar → Char             bool → Boolean
//   Q_ENUM type → Enumeration      Q_FLAG type (QFlags) → Set   QStringList → StringList
//   pointer to a QObject class → Class, or List when the class derives from XObjectList; the
//     other containers (XStringList, XIntegerList, XDoubleList, TStrings, XObjectDictionary,
//     TList, TCollection, XBitmap) are Class, told apart by their class
//   QVariant → Variant             TMethod → Other, with Property::isEvent() (an event)
//   anything else → Other (written as null, never set)
enum class PropertyKind {
    Integer,
    Int64,
    Float,
    DateTime,
    Color,
    String,
    Char,
    Boolean,
    Enumeration,
    Set,
    StringList,
    Class,
    List,
    Variant,
    Other,
};

// Stable lower-case name for traces and messages: "integer", "int64", "float", "datetime",
// "color", "string", "char", "boolean", "enumeration", "set", "stringlist", "class", "list",
// "variant", "other".
std::string_view kindName(PropertyKind kind);

}  // namespace kq::refl
