/*
 * Reads and writes one reflected property of a QObject through the detail accessors. Every public
 * entry checks that the object derives from the owner class, except the OwnClass overloads, which
 * leave that check to their caller. write() matches the value's alternative to the property kind
 * and rejects out-of-range numbers, then either hands storage of the exact C++ type to writeSlot
 * or builds a variant whose type must equal the property's. writeText and writeLines are the
 * string paths and pass other kinds back to write().
 */
#include "platform/reflection/property.h"

#include <QMetaClassInfo>
#include <QObject>
#include <QStringList>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/reflection/property_access.h"

namespace kq::refl {

// Answers lowercase names; a value outside the listed kinds falls through the switch to "other".
std::string_view kindName(PropertyKind kind) {
    switch (kind) {
        case PropertyKind::Integer:
            return "integer";
        case PropertyKind::Int64:
            return "int64";
        case PropertyKind::Float:
            return "float";
        case PropertyKind::DateTime:
            return "datetime";
        case PropertyKind::Color:
            return "color";
        case PropertyKind::String:
            return "string";
        case PropertyKind::Char:
            return "char";
        case PropertyKind::Boolean:
            return "boolean";
        case PropertyKind::Enumeration:
            return "enumeration";
        case PropertyKind::Set:
            return "set";
        case PropertyKind::StringList:
            return "stringlist";
        case PropertyKind::Class:
            return "class";
        case PropertyKind::List:
            return "list";
        case PropertyKind::Variant:
            return "variant";
        case PropertyKind::Other:
            return "other";
    }
    return "other";
}

// Texts for SetStatus; an unlisted value reads as "setter failed".
std::string_view describe(SetStatus status) {
    switch (status) {
        case SetStatus::Ok:
            return "ok";
        case SetStatus::NotWritable:
            return "read-only";
        case SetStatus::WrongType:
            return "wrong type";
        case SetStatus::OutOfRange:
            return "out of range";
        case SetStatus::NotSupported:
            return "not supported";
        case SetStatus::Failed:
            return "setter failed";
    }
    return "setter failed";
}

std::optional<std::string> Property::attribute(std::string_view key) const {
    // Attributes are class infos keyed "<property>@<key>" on the owner class; example: property
    // Width with key min looks up "Width@min".
    std::string fullKey = name_;
    fullKey += '@';
    fullKey += key;
    const int i = ownerClass_->indexOfClassInfo(fullKey.c_str());
    if (i < 0) return std::nullopt;
    return std::string(ownerClass_->classInfo(i).value());
}

Value Property::read(const QObject& object) const {
    // An object not derived from the owner class answers monostate, the empty value.
    if (!object.metaObject()->inherits(ownerClass_)) return std::monostate{};
    return read(object, OwnClass{});
}

Value Property::read(const QObject& object, OwnClass) const {
    // Skips the class check, so the caller must pass an object of the owner class; an unreadable
    // property also answers monostate.
    if (!readable_) return std::monostate{};
    return detail::readValue(*ownerClass_, index_, kind_, readPath_, object);
}

bool Property::readText(const QObject& object, std::string& out) const {
    // False, with `out` left untouched here, unless the property is a readable String of a class
    // the object derives from.
    if (kind_ != PropertyKind::String || !readable_ ||
        !object.metaObject()->inherits(ownerClass_)) {
        return false;
    }
    return detail::readTextInto(*ownerClass_, index_, readPath_, object, out);
}

bool Property::readLines(const QObject& object, std::vector<std::string>& lines) const {
    if (kind_ != PropertyKind::StringList || !readable_ ||
        !object.metaObject()->inherits(ownerClass_)) {
        return false;
    }
    return detail::readLinesInto(*ownerClass_, index_, readPath_, object, lines);
}

namespace {

// Maps the accessor's held form one to one; the trailing return covers values outside the
// enumeration.
Property::TextForm formOf(detail::HeldAs held) {
    switch (held) {
        case detail::HeldAs::None:
            return Property::TextForm::None;
        case detail::HeldAs::Utf8:
            return Property::TextForm::Utf8;
        case detail::HeldAs::Utf16:
            return Property::TextForm::Utf16;
    }
    return Property::TextForm::None;
}

}  // namespace

Property::TextForm Property::readTextAsHeld(const QObject& object, QString& utf16,
                                            std::string& utf8) const {
    // TextForm::None answers an object of another class, and the OwnClass overload answers it for
    // a non-String or unreadable property.
    if (!object.metaObject()->inherits(ownerClass_)) return TextForm::None;
    return readTextAsHeld(object, OwnClass{}, utf16, utf8);
}

Property::TextForm Property::readTextAsHeld(const QObject& object, OwnClass, QString& utf16,
                                            std::string& utf8) const {
    if (kind_ != PropertyKind::String || !readable_) return TextForm::None;
    return formOf(detail::readTextAsHeld(*ownerClass_, index_, readPath_, object, utf16, utf8));
}

Property::TextForm Property::readLinesAsHeld(const QObject& object, QStringList& utf16,
                                             std::vector<std::string>& utf8) const {
    if (!object.metaObject()->inherits(ownerClass_)) return TextForm::None;
    return readLinesAsHeld(object, OwnClass{}, utf16, utf8);
}

Property::TextForm Property::readLinesAsHeld(const QObject& object, OwnClass, QStringList& utf16,
                                             std::vector<std::string>& utf8) const {
    if (kind_ != PropertyKind::StringList || !readable_) return TextForm::None;
    return formOf(detail::readLinesAsHeld(*ownerClass_, index_, readPath_, object, utf16, utf8));
}

std::optional<TMethod> Property::readEvent(const QObject& object) const {
    if (!isEvent_ || !readable_ || !object.metaObject()->inherits(ownerClass_)) return std::nullopt;
    const QVariant v = detail::readVariant(*ownerClass_, index_, object);
    // A variant holding anything but exactly TMethod, an empty one included, answers nothing
    // rather than being converted.
    if (v.metaType() != QMetaType::fromType<TMethod>()) return std::nullopt;
    return *static_cast<const TMethod*>(v.constData());
}

SetStatus Property::writeEvent(QObject& object, const TMethod& handler) const {
    // The checks run in this order, so a non-event property answers NotSupported even when it is
    // also read-only.
    if (!isEvent_) return SetStatus::NotSupported;
    if (!writable_) return SetStatus::NotWritable;
    if (!object.metaObject()->inherits(ownerClass_)) return SetStatus::Failed;
    return detail::writeVariant(*ownerClass_, index_, object, QVariant::fromValue(handler))
               ? SetStatus::Ok
               : SetStatus::Failed;
}

namespace {

struct IntRange {
    std::int64_t min;
    std::int64_t max;
};

// Bounds of the common integer meta-types; every other type is limited only by the int64 range.
IntRange rangeOf(QMetaType type) {
    switch (type.id()) {
        case QMetaType::Int:
            return {INT32_MIN, INT32_MAX};
        case QMetaType::UInt:
            return {0, UINT32_MAX};
        case QMetaType::Short:
            return {INT16_MIN, INT16_MAX};
        case QMetaType::UShort:
            return {0, UINT16_MAX};
        default:
            return {INT64_MIN, INT64_MAX};
    }
}

// An exact whole number from an integer or a fraction-free double; nothing otherwise.
std::optional<std::int64_t> wholeNumber(const Value& value, bool& wrongType) {
    // wrongType tells a non-number (WrongType) from a number without an exact int64 value, which
    // the caller reports as OutOfRange; example: 3.0 gives 3, while 2.5 and 1e19 give nothing.
    wrongType = false;
    if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
    if (const auto* d = std::get_if<double>(&value)) {
        // 2^63 is exact as a double; anything at or beyond it does not fit.
        if (std::isfinite(*d) && std::trunc(*d) == *d && *d >= -9223372036854775808.0 &&
            *d < 9223372036854775808.0) {
            return static_cast<std::int64_t>(*d);
        }
        return std::nullopt;
    }
    wrongType = true;
    return std::nullopt;
}

std::optional<double> anyNumber(const Value& value) {
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
    return std::nullopt;
}

}  // namespace

SetStatus Property::writeSlot(QObject& object, const void* slot) const {
    // Hands the storage to detail::writeFrom by property index; its yes or no becomes Ok or
    // Failed.
    return detail::writeFrom(index_, object, slot) ? SetStatus::Ok : SetStatus::Failed;
}

SetStatus Property::write(QObject& object, const Value& value) const {
    using detail::ReadPath;
    // Writability is checked before the object's class, and both before the value, so a read-only
    // property answers NotWritable for any value.
    if (!writable_) return SetStatus::NotWritable;
    if (!object.metaObject()->inherits(ownerClass_)) return SetStatus::Failed;
    // Where the read path names the property's exact C++ type the value is handed to the setter
    // in storage of that type; other types go through a variant of exactly their type.
    const auto typeOf = [&] { return detail::metaTypeOf(*ownerClass_, index_); };
    // type and v are filled only by the cases that break out of the switch; the others return from
    // inside it.
    QMetaType type;
    QVariant v;

    switch (kind_) {
        case PropertyKind::Integer:
        case PropertyKind::Int64: {
            bool wrongType = false;
            const auto n = wholeNumber(value, wrongType);
            if (wrongType) return SetStatus::WrongType;
            // Example on the int path: 3000000000 exceeds INT32_MAX and answers OutOfRange, as
            // does 2.5, which wholeNumber rejects.
            if (readPath_ == ReadPath::Int) {
                if (!n || *n < INT32_MIN || *n > INT32_MAX) return SetStatus::OutOfRange;
                const int x = static_cast<int>(*n);
                return writeSlot(object, &x);
            }
            if (readPath_ == ReadPath::LongLong) {
                if (!n) return SetStatus::OutOfRange;
                const qlonglong x = *n;
                return writeSlot(object, &x);
            }
            // Other integer types, e.g. unsigned short, get their bounds from rangeOf and a
            // variant of exactly that type.
            type = typeOf();
            const IntRange r = rangeOf(type);
            if (!n || *n < r.min || *n > r.max) return SetStatus::OutOfRange;
            v = detail::integerVariant(type, *n);
            break;
        }
        case PropertyKind::Enumeration:
        case PropertyKind::Set: {
            // Unlike Integer, a double is WrongType here even when it is whole.
            const auto* n = std::get_if<std::int64_t>(&value);
            if (!n) return SetStatus::WrongType;
            // A property without enumeration info refuses every value as OutOfRange.
            if (!enumInfo_ || !enumInfo_->isValid(*n)) return SetStatus::OutOfRange;
            // Four-byte enumerations take the value's low 32 bits, so a negative enumeration value
            // keeps its two's-complement bits.
            if (readPath_ == ReadPath::SignedInt4 || readPath_ == ReadPath::UnsignedInt4) {
                alignas(8) const std::uint32_t x = static_cast<std::uint32_t>(*n);
                return writeSlot(object, &x);
            }
            type = typeOf();
            v = detail::integerVariant(type, *n);
            break;
        }
        case PropertyKind::Float: {
            const auto d = anyNumber(value);
            if (!d) return SetStatus::WrongType;
            // A double property takes the number as it is, from the storage inside the optional.
            if (readPath_ == ReadPath::Double) return writeSlot(object, &*d);
            type = typeOf();
            if (type.id() == QMetaType::Float) {
                // Only finite values beyond the float range are refused; example: 1e39 answers
                // OutOfRange, while infinity and NaN pass and are stored as float.
                if (std::isfinite(*d) && std::fabs(*d) > FLT_MAX) return SetStatus::OutOfRange;
                v = QVariant::fromValue(static_cast<float>(*d));
            } else {
                v = QVariant::fromValue(*d);
            }
            break;
        }
        case PropertyKind::DateTime: {
            TDateTime t;
            // A TDateTime is taken as given; any number, integer or double, is converted by
            // TDateTime's double constructor.
            if (const auto* given = std::get_if<TDateTime>(&value)) {
                t = *given;
            } else if (const auto d = anyNumber(value)) {
                t = TDateTime(*d);
            } else {
                return SetStatus::WrongType;
            }
            return writeSlot(object, &t);
        }
        case PropertyKind::Color: {
            TAlphaColor c;
            if (const auto* given = std::get_if<TAlphaColor>(&value)) {
                c = *given;
            } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
                // An integer color must fit 32 bits; example: -1 or 4294967296 answers OutOfRange.
                if (*i < 0 || *i > UINT32_MAX) return SetStatus::OutOfRange;
                c = TAlphaColor(static_cast<std::uint32_t>(*i));
            } else {
                return SetStatus::WrongType;
            }
            return writeSlot(object, &c);
        }
        case PropertyKind::String: {
            const auto* s = std::get_if<std::string>(&value);
            if (!s) return SetStatus::WrongType;
            return writeText(object, *s);
        }
        case PropertyKind::Char: {
            if (const auto* c = std::get_if<char16_t>(&value)) {
                v = QVariant::fromValue(QChar(*c));
            } else if (const auto* s = std::get_if<std::string>(&value)) {
                const QString text =
                    QString::fromUtf8(s->data(), static_cast<qsizetype>(s->size()));
                // The UTF-8 text must decode to exactly one UTF-16 unit: "A" or "é" passes, while
                // an empty text or a character outside the Basic Multilingual Plane, which takes
                // two units, is OutOfRange.
                if (text.size() != 1) return SetStatus::OutOfRange;
                v = QVariant::fromValue(text.front());
            } else {
                return SetStatus::WrongType;
            }
            // The type is read after the value so that the final comparison refuses a property
            // whose type is not QChar.
            type = typeOf();
            break;
        }
        case PropertyKind::Boolean: {
            const auto* b = std::get_if<bool>(&value);
            if (!b) return SetStatus::WrongType;
            return writeSlot(object, b);
        }
        case PropertyKind::StringList: {
            const auto* list = std::get_if<std::vector<std::string>>(&value);
            if (!list) return SetStatus::WrongType;
            return writeLines(object, *list);
        }
        case PropertyKind::Class: {
            const auto* o = std::get_if<QObject*>(&value);
            if (!o) return SetStatus::WrongType;
            // A null pointer passes and is written as null; a non-null object must derive from the
            // property's class type.
            if (*o && !(*o)->metaObject()->inherits(classType_)) return SetStatus::WrongType;
            // moc demands QObject as the first base, so the pointer needs no adjustment.
            QObject* const raw = *o;
            return writeSlot(object, &raw);
        }
        case PropertyKind::Variant: {
            const auto* box = std::get_if<VariantBox>(&value);
            if (!box) return SetStatus::WrongType;
            // The property's type is QVariant itself: the value is stored as it is.
            return detail::writeVariant(*ownerClass_, index_, object, box->value)
                       ? SetStatus::Ok
                       : SetStatus::Failed;
        }
        case PropertyKind::List:
        case PropertyKind::Other:
            return SetStatus::NotSupported;
    }
    // Reached from Integer, from Enumeration and Set without a four-byte path, from Float other
    // than double, and from Char.
    if (v.metaType() != type) return SetStatus::Failed;  // never let Qt convert
    return detail::writeVariant(*ownerClass_, index_, object, v) ? SetStatus::Ok
                                                                 : SetStatus::Failed;
}

SetStatus Property::writeText(QObject& object, const std::string& text) const {
    // Other kinds pass the text on to write() as a string value: Char takes it as one character,
    // most others answer WrongType.
    if (kind_ != PropertyKind::String) return write(object, Value(text));
    if (!writable_) return SetStatus::NotWritable;
    if (!object.metaObject()->inherits(ownerClass_)) return SetStatus::Failed;
    // A property held as std::string takes the bytes unchanged; any other String property gets the
    // text decoded from UTF-8 into a QString.
    if (readPath_ == detail::ReadPath::StdString) return writeSlot(object, &text);
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return writeSlot(object, &s);
}

SetStatus Property::writeLines(QObject& object, const std::vector<std::string>& lines) const {
    // Other kinds go through write(), which takes a list only for StringList, so a writable
    // property of another kind on a matching object answers WrongType, or NotSupported for List
    // and Other.
    if (kind_ != PropertyKind::StringList) return write(object, Value(lines));
    if (!writable_) return SetStatus::NotWritable;
    if (!object.metaObject()->inherits(ownerClass_)) return SetStatus::Failed;
    QStringList list;
    // Each line is decoded from UTF-8 in order, and the list is written as a QStringList.
    list.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& s : lines) {
        list.append(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
    }
    return writeSlot(object, &list);
}

}  // namespace kq::refl
