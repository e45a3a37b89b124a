/*
 * Classifies a Qt meta-property once and then reads and writes it with as little QVariant traffic
 * as the meta-object allows. factsOf derives kind, read path, enum info and type name; readValue
 * and the text and line readers call the meta-object directly with a stack slot of the property's
 * exact C++ type. When the meta-call answers through the side QVariant instead, or the path is
 * Generic, fromQVariant converts strictly per kind. Writes go through writeFrom with a pointer to
 * the exact-typed value, or through writeVariant with values built by integerVariant and
 * stringVariant. Every direct meta-call made here, read or write, is preceded by
 * clearUpperVectorState.
 */
#include "platform/reflection/property_access.h"

#include <QChar>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QObject>
#include <QStringList>
#include <cstring>
#if defined(__x86_64__) && defined(__AVX__)
#include <immintrin.h>
#endif
#include <string>

#include "platform/reflection/object_list.h"
#include "platform/reflection/tmethod.h"

namespace kq::refl::detail {

namespace {

// Sets `out` to the UTF-8 form of `s`, reusing its capacity.
void assignUtf8(const QString& s, std::string& out) {
    // Most texts are plain ASCII: one pass finds out, another narrows the code units, both
    // without a branch per unit, and without the detour through a QByteArray; anything else
    // goes through Qt's encoder.
    const char16_t* units = reinterpret_cast<const char16_t*>(s.constData());
    // OR-ing every unit together shows whether any unit is 0x80 or above: "ab" gives 0x61|0x62 =
    // 0x63 and stays on the narrow path, while "é" (0xE9) sends the whole text to the encoder; an
    // empty string gives 0 and leaves `out` empty.
    const auto n = static_cast<std::size_t>(s.size());
    char16_t all = 0;
    for (std::size_t i = 0; i < n; ++i) all = static_cast<char16_t>(all | units[i]);
    if (all >= 0x80) {
        // Surrogate pairs and all other non-ASCII text take this route; assign replaces whatever
        // `out` held before.
        const QByteArray bytes = s.toUtf8();
        out.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        return;
    }
    // The narrowing is exact because every unit was shown to be below 0x80, and resize keeps the
    // buffer `out` already owned.
    out.resize(n);
    char* dst = out.data();
    for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<char>(units[i]);
}

// Builds a fresh string, for callers that have no storage to reuse.
std::string toUtf8(const QString& s) {
    std::string out;
    assignUtf8(s, out);
    return out;
}

// The first kAhead lines are prefetched up front, then each step prefetches the line kAhead places
// later: for 10 lines, 0 to 3 at the start, then 4 to 9 during steps 0 to 5.
void assignLines(const QStringList& list, std::vector<std::string>& out) {
    // Every line's text is a heap block of its own: asking for the next ones ahead lets their
    // loads overlap instead of waiting for each in turn.
    constexpr qsizetype kAhead = 4;
    for (qsizetype i = 0; i < list.size() && i < kAhead; ++i) {
        __builtin_prefetch(list[i].constData());
    }
    // Growing or shrinking to the list's size keeps the strings already in `out`, whose buffers
    // assignUtf8 then reuses; surplus strings are destroyed.
    out.resize(static_cast<std::size_t>(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i + kAhead < list.size()) __builtin_prefetch(list[i + kAhead].constData());
        assignUtf8(list[i], out[static_cast<std::size_t>(i)]);
    }
}

// 32- and 16-bit types, signed and unsigned, form the Integer kind; Long sits with LongLong under
// Int64.
bool isIntegerType(int id) {
    return id == QMetaType::Int || id == QMetaType::UInt || id == QMetaType::Short ||
           id == QMetaType::UShort;
}

bool isInt64Type(int id) {
    return id == QMetaType::LongLong || id == QMetaType::Long;
}

// Reads the stored integer of an integer, enumeration or flags value by its size, so no
// conversion of Qt's is involved.
std::optional<std::int64_t> storedInteger(const QVariant& v, bool isUnsigned) {
    // The raw bytes are sign- or zero-extended by size: a 1-byte 0xFF gives 255 unsigned or -1
    // signed. Eight bytes are always taken as signed, and any other size gives nothing, which
    // fromQVariant turns into std::monostate.
    const void* p = v.constData();
    switch (v.metaType().sizeOf()) {
        case 1: {
            std::uint8_t x;
            std::memcpy(&x, p, 1);
            return isUnsigned ? std::int64_t{x} : std::int64_t{static_cast<std::int8_t>(x)};
        }
        case 2: {
            std::uint16_t x;
            std::memcpy(&x, p, 2);
            return isUnsigned ? std::int64_t{x} : std::int64_t{static_cast<std::int16_t>(x)};
        }
        case 4: {
            std::uint32_t x;
            std::memcpy(&x, p, 4);
            return isUnsigned ? std::int64_t{x} : std::int64_t{static_cast<std::int32_t>(x)};
        }
        case 8: {
            std::int64_t x;
            std::memcpy(&x, p, 8);
            return x;
        }
        default:
            return std::nullopt;
    }
}

// Only UInt, UShort and enumerations flagged unsigned count as unsigned here.
bool isUnsignedType(QMetaType type) {
    const int id = type.id();
    return id == QMetaType::UInt || id == QMetaType::UShort ||
           (type.flags() & QMetaType::IsUnsignedEnumeration);
}

// The flag test comes first, so a property of flag type is classed as Set and never as
// Enumeration.
PropertyKind kindOf(const QMetaProperty& mp) {
    if (mp.isFlagType()) return PropertyKind::Set;
    if (mp.isEnumType()) return PropertyKind::Enumeration;
    const QMetaType type = mp.metaType();
    const int id = type.id();
    if (isIntegerType(id)) return PropertyKind::Integer;
    if (isInt64Type(id)) return PropertyKind::Int64;
    switch (id) {
        case QMetaType::Double:
        case QMetaType::Float:
            return PropertyKind::Float;
        case QMetaType::QString:
            return PropertyKind::String;
        case QMetaType::QChar:
            return PropertyKind::Char;
        case QMetaType::Bool:
            return PropertyKind::Boolean;
        case QMetaType::QStringList:
            return PropertyKind::StringList;
        case QMetaType::QVariant:
            return PropertyKind::Variant;
        default:
            break;
    }
    // These types are matched by meta-type identity after the built-in ids; a std::string property
    // shares the String kind with QString and differs only in its read path.
    if (type == QMetaType::fromType<TDateTime>()) return PropertyKind::DateTime;
    if (type == QMetaType::fromType<TAlphaColor>()) return PropertyKind::Color;
    if (type == QMetaType::fromType<std::string>()) return PropertyKind::String;
    // A QObject pointer whose class derives from XObjectList is a List; any other QObject pointer,
    // including one without a meta-object, is a Class.
    if (type.flags() & QMetaType::PointerToQObject) {
        const QMetaObject* cls = type.metaObject();
        if (cls && cls->inherits(&XObjectList::staticMetaObject)) return PropertyKind::List;
        return PropertyKind::Class;
    }
    return PropertyKind::Other;
}

// Returns null for properties that are neither enumeration nor flags, or whose enumerator Qt
// cannot resolve.
std::shared_ptr<const EnumInfo> enumInfoOf(const QMetaProperty& mp) {
    if (!mp.isEnumType() && !mp.isFlagType()) return nullptr;
    const QMetaEnum e = mp.enumerator();
    if (!e.isValid()) return nullptr;
    std::vector<EnumInfo::Entry> entries;
    entries.reserve(static_cast<std::size_t>(e.keyCount()));
    for (int i = 0; i < e.keyCount(); ++i) {
        std::int64_t value = e.value(i);
        // Taking a flag's value as 32-bit unsigned makes a mask such as 0x80000000 read 2147483648
        // instead of a negative number.
        if (e.isFlag()) value = static_cast<std::uint32_t>(e.value(i));  // masks are unsigned
        entries.push_back({e.key(i), value});
    }
    return std::make_shared<const EnumInfo>(e.name(), e.isFlag(), std::move(entries));
}

// Enumerations and sets take their unqualified enum name; std::string is spelled out rather than
// taken from the meta-property's type name.
std::string typeNameOf(const QMetaProperty& mp, const EnumInfo* enumInfo) {
    if (enumInfo) return enumInfo->name();
    if (mp.metaType() == QMetaType::fromType<std::string>()) return "std::string";
    return mp.typeName();
}

// A fast path is chosen only when the slot type handed to the meta-call matches the property's
// exact C++ type: an Integer property of type UInt or Short, or a Float property of type float,
// falls back to Generic.
ReadPath readPathOf(const QMetaProperty& mp, PropertyKind kind) {
    const QMetaType type = mp.metaType();
    switch (kind) {
        case PropertyKind::Integer:
            return type.id() == QMetaType::Int ? ReadPath::Int : ReadPath::Generic;
        case PropertyKind::Int64:
            return type.id() == QMetaType::LongLong ? ReadPath::LongLong : ReadPath::Generic;
        case PropertyKind::Float:
            return type.id() == QMetaType::Double ? ReadPath::Double : ReadPath::Generic;
        case PropertyKind::Boolean:
            return ReadPath::Bool;
        case PropertyKind::String:
            return type.id() == QMetaType::QString ? ReadPath::QString : ReadPath::StdString;
        case PropertyKind::StringList:
            return ReadPath::QStringList;
        case PropertyKind::DateTime:
            return ReadPath::DateTime;
        case PropertyKind::Color:
            return ReadPath::Color;
        case PropertyKind::Class:
        case PropertyKind::List:
            return ReadPath::Object;
        case PropertyKind::Enumeration:
        case PropertyKind::Set: {
            // Plain enumerations and QFlags are trivially copyable; other sizes take the slow road.
            const bool isSet = kind == PropertyKind::Set;
            // A 4-byte plain enumeration becomes SignedInt4 or UnsignedInt4 by its unsigned flag,
            // and a 4-byte QFlags is always UnsignedInt4; a 1-byte enumeration class goes Generic.
            if (type.sizeOf() != 4 || !(isSet || (type.flags() & QMetaType::IsEnumeration))) {
                return ReadPath::Generic;
            }
            const bool isUnsigned = isSet || (type.flags() & QMetaType::IsUnsignedEnumeration);
            return isUnsigned ? ReadPath::UnsignedInt4 : ReadPath::SignedInt4;
        }
        // These kinds have no slot type of their own here and are read through a full QVariant.
        case PropertyKind::Char:
        case PropertyKind::Variant:
        case PropertyKind::Other:
            break;
    }
    return ReadPath::Generic;
}

// Registering a type on first use (inside Qt or the C library) can leave the upper halves of the
// AVX registers in use, and the C library's AVX-512 copy routines never clear them: from then on
// every SSE instruction of the process pays a transition penalty, measured as half of a property
// writer's time. Clearing them before a read keeps this road clear of it. Only where the CPU
// has AVX; one instruction.
inline void clearUpperVectorState() {
#if defined(__x86_64__) && defined(__AVX__)
    // Built for AVX the compiler may keep 256-bit values in registers, so it must know about the
    // clear: the intrinsic tells it, a bare instruction would not.
    _mm256_zeroupper();
#elif defined(__x86_64__) && defined(__GNUC__)
    // Without AVX code generation no value of ours lives in an upper half; the instruction still
    // needs a CPU (and OS) with AVX, which libgcc's probe checks.
    // A static initialiser of another translation unit may read properties before libgcc has
    // probed the CPU.
    static const bool hasAvx = [] {
        // The CPU probe must run explicitly before the feature query, and the static local makes
        // the whole lambda run only once per process.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    // The memory clobber stops the compiler moving memory accesses across the instruction.
    if (hasAvx) asm volatile("vzeroupper" ::: "memory");
#endif
}

// Reads the property into `slot` of its own type the way QMetaProperty::read does, without the
// QVariant. Answers where the value is (a getter may hand out its own address), or null when
// the meta-object answered in `side` instead.
template <class T>
const T* readInto(const QObject& object, int index, T& slot, QVariant& side) {
    // argv follows the layout QMetaProperty::read uses: the value slot, a QVariant for answers
    // that do not fit the slot, and a status that stays -1 when the slot was used.
    clearUpperVectorState();
    int status = -1;
    void* argv[] = {&slot, &side, &status};
    QMetaObject::metacall(const_cast<QObject*>(&object), QMetaObject::ReadProperty, index, argv);
    // A changed status means the value came back in `side`; callers then convert it with
    // fromQVariant.
    if (status != -1) return nullptr;
    return static_cast<const T*>(argv[0]);
}

}  // namespace

// The enum info is made before the type name because typeNameOf takes the enumeration's name from
// it; classType is set only for Class and List.
PropertyFacts factsOf(const QMetaObject& cls, int index) {
    const QMetaProperty mp = cls.property(index);
    PropertyFacts f;
    f.name = mp.name();
    f.kind = kindOf(mp);
    f.readPath = readPathOf(mp, f.kind);
    f.readable = mp.isReadable();
    f.writable = mp.isWritable();
    f.published = mp.isDesignable();
    // Events are recognised by the TMethod meta-type alone, independent of the kind computed
    // above.
    f.isEvent = mp.metaType() == QMetaType::fromType<TMethod>();
    f.enumInfo = enumInfoOf(mp);
    f.typeName = typeNameOf(mp, f.enumInfo.get());
    if (f.kind == PropertyKind::Class || f.kind == PropertyKind::List) {
        f.classType = mp.metaType().metaObject();
    }
    return f;
}

// Each fast path reads into a local of the exact type and converts it to a Value. A null answer
// from readInto breaks out to the conversion of `side` at the end, while Generic reads through
// QMetaProperty::read and converts that QVariant instead.
Value readValue(const QMetaObject& owner, int index, PropertyKind kind, ReadPath path,
                const QObject& object) {
    QVariant side;
    switch (path) {
        case ReadPath::Int: {
            int slot = 0;
            if (const int* v = readInto(object, index, slot, side)) return std::int64_t{*v};
            break;
        }
        case ReadPath::LongLong: {
            qlonglong slot = 0;
            if (const qlonglong* v = readInto(object, index, slot, side)) {
                return std::int64_t{*v};
            }
            break;
        }
        case ReadPath::Double: {
            double slot = 0;
            if (const double* v = readInto(object, index, slot, side)) return *v;
            break;
        }
        case ReadPath::Bool: {
            bool slot = false;
            if (const bool* v = readInto(object, index, slot, side)) return *v;
            break;
        }
        case ReadPath::QString: {
            QString slot;
            if (const QString* v = readInto(object, index, slot, side)) return toUtf8(*v);
            break;
        }
        case ReadPath::StdString: {
            std::string slot;
            if (const std::string* v = readInto(object, index, slot, side)) {
                // Returns the local slot when the getter filled it, otherwise copies the value at
                // the address the meta-call handed back.
                if (v == &slot) return slot;
                return *v;
            }
            break;
        }
        case ReadPath::QStringList: {
            QStringList slot;
            if (const QStringList* v = readInto(object, index, slot, side)) {
                std::vector<std::string> lines;
                assignLines(*v, lines);
                return lines;
            }
            break;
        }
        case ReadPath::DateTime: {
            TDateTime slot;
            if (const TDateTime* v = readInto(object, index, slot, side)) return *v;
            break;
        }
        case ReadPath::Color: {
            TAlphaColor slot;
            if (const TAlphaColor* v = readInto(object, index, slot, side)) return *v;
            break;
        }
        case ReadPath::Object: {
            // moc stores the pointer of the declared class; QObject is its first base, so the
            // address is the same.
            QObject* slot = nullptr;
            if (QObject* const* v = readInto(object, index, slot, side)) return *v;
            break;
        }
        case ReadPath::SignedInt4:
        case ReadPath::UnsignedInt4: {
            // The 4-byte buffer stands in for the enumeration or QFlags storage; an UnsignedInt4
            // holding 0xFFFFFFFF gives 4294967295, the same bytes as SignedInt4 give -1.
            alignas(8) unsigned char slot[4] = {};
            if (const auto* v = readInto(object, index, slot, side)) {
                std::uint32_t x;
                std::memcpy(&x, *v, 4);
                if (path == ReadPath::UnsignedInt4) return std::int64_t{x};
                return std::int64_t{static_cast<std::int32_t>(x)};
            }
            break;
        }
        case ReadPath::Generic:
            return fromQVariant(kind, owner.property(index).read(&object));
    }
    // Reached only when a fast-path meta-call answered in `side` rather than in the slot.
    return fromQVariant(kind, side);
}

// Returns false when the value is not a std::string, which covers monostate from a failed read and
// properties of other kinds.
bool readTextInto(const QMetaObject& owner, int index, ReadPath path, const QObject& object,
                  std::string& out) {
    QVariant side;
    if (path == ReadPath::QString) {
        QString slot;
        if (const QString* v = readInto(object, index, slot, side)) {
            assignUtf8(*v, out);
            return true;
        }
    } else if (path == ReadPath::StdString) {
        // The getter assigns straight into `out`, whose buffer is reused.
        if (const std::string* v = readInto(object, index, out, side)) {
            // When the getter handed out its own storage, `out` still needs a copy of it.
            if (v != &out) out = *v;
            return true;
        }
    }
    // When a text path's meta-call answered in `side`, only that variant is converted; any other
    // path costs a full readValue.
    Value value = path == ReadPath::QString || path == ReadPath::StdString
                      ? fromQVariant(PropertyKind::String, side)
                      : readValue(owner, index, PropertyKind::String, path, object);
    if (auto* text = std::get_if<std::string>(&value)) {
        out = std::move(*text);
        return true;
    }
    return false;
}

// The line counterpart of readTextInto: the direct read is tried only for QStringList properties,
// reusing the strings already in `out`.
bool readLinesInto(const QMetaObject& owner, int index, ReadPath path, const QObject& object,
                   std::vector<std::string>& out) {
    QVariant side;
    if (path == ReadPath::QStringList) {
        QStringList slot;
        if (const QStringList* v = readInto(object, index, slot, side)) {
            assignLines(*v, out);
            return true;
        }
    }
    Value value = path == ReadPath::QStringList
                      ? fromQVariant(PropertyKind::StringList, side)
                      : readValue(owner, index, PropertyKind::StringList, path, object);
    if (auto* lines = std::get_if<std::vector<std::string>>(&value)) {
        out = std::move(*lines);
        return true;
    }
    return false;
}

// Only a QString property can be kept as UTF-16. If its meta-call answers in `side`, the text is
// converted and reported as Utf8, so a QString property does not always yield Utf16.
HeldAs readTextAsHeld(const QMetaObject& owner, int index, ReadPath path, const QObject& object,
                      QString& utf16, std::string& utf8) {
    if (path != ReadPath::QString) {
        return readTextInto(owner, index, path, object, utf8) ? HeldAs::Utf8 : HeldAs::None;
    }
    QVariant side;
    if (const QString* v = readInto(object, index, utf16, side)) {
        if (v != &utf16) utf16 = *v;
        return HeldAs::Utf16;
    }
    Value value = fromQVariant(PropertyKind::String, side);
    if (auto* text = std::get_if<std::string>(&value)) {
        utf8 = std::move(*text);
        return HeldAs::Utf8;
    }
    return HeldAs::None;
}

// Mirrors readTextAsHeld for lists: a QStringList property read directly lands in `utf16`,
// anything else goes through readLinesInto into `utf8`.
HeldAs readLinesAsHeld(const QMetaObject& owner, int index, ReadPath path, const QObject& object,
                       QStringList& utf16, std::vector<std::string>& utf8) {
    if (path != ReadPath::QStringList) {
        return readLinesInto(owner, index, path, object, utf8) ? HeldAs::Utf8 : HeldAs::None;
    }
    QVariant side;
    if (const QStringList* v = readInto(object, index, utf16, side)) {
        if (v != &utf16) utf16 = *v;
        return HeldAs::Utf16;
    }
    Value value = fromQVariant(PropertyKind::StringList, side);
    if (auto* lines = std::get_if<std::vector<std::string>>(&value)) {
        utf8 = std::move(*lines);
        return HeldAs::Utf8;
    }
    return HeldAs::None;
}

// `slot` must point to a value of the property's exact C++ type; the false answer comes only when
// the meta-call sets status to 0, and -1 or any other answer counts as written.
bool writeFrom(int index, QObject& object, const void* slot) {
    clearUpperVectorState();
    // -1 (unchanged): the meta-call stored the value; anything else is its answer.
    int status = -1;
    int flags = 0;
    // The second entry, the QVariant slot used for reads, is left null because a write does not
    // use it.
    void* argv[] = {const_cast<void*>(slot), nullptr, &status, &flags};
    QMetaObject::metacall(&object, QMetaObject::WriteProperty, index, argv);
    return status != 0;
}

// The helpers below look the QMetaProperty up by index on every call and go through Qt's generic
// QVariant read and write.
QVariant readVariant(const QMetaObject& owner, int index, const QObject& object) {
    return owner.property(index).read(&object);
}

QMetaType metaTypeOf(const QMetaObject& owner, int index) {
    return owner.property(index).metaType();
}

bool writeVariant(const QMetaObject& owner, int index, QObject& object, const QVariant& v) {
    return owner.property(index).write(&object, v);
}

// The conversion is strict: a variant whose type does not belong to the kind gives std::monostate
// rather than being converted, so an Integer kind handed a double yields monostate.
Value fromQVariant(PropertyKind kind, const QVariant& v) {
    if (kind == PropertyKind::Variant) return VariantBox{v};  // an empty variant is a value too
    if (!v.isValid()) return std::monostate{};
    const QMetaType type = v.metaType();
    const int id = type.id();
    switch (kind) {
        case PropertyKind::Integer:
            if (!isIntegerType(id)) break;
            // Sign follows the stored type: UShort 65535 gives 65535, Short holding -1 gives -1.
            if (auto n = storedInteger(v, isUnsignedType(type))) return *n;
            break;
        case PropertyKind::Int64:
            if (!isInt64Type(id)) break;
            if (auto n = storedInteger(v, false)) return *n;
            break;
        case PropertyKind::Enumeration:
            // An enumeration's sign comes from the variant's own unsigned-enumeration flag; sets
            // are always read unsigned.
            if (auto n = storedInteger(v, isUnsignedType(type))) return *n;
            break;
        case PropertyKind::Set:
            if (auto n = storedInteger(v, true)) return *n;
            break;
        case PropertyKind::Float:
            // Float properties are widened to double, so both float and double reach the caller as
            // double.
            if (id == QMetaType::Double) return *static_cast<const double*>(v.constData());
            if (id == QMetaType::Float) {
                return static_cast<double>(*static_cast<const float*>(v.constData()));
            }
            break;
        case PropertyKind::DateTime:
            if (type == QMetaType::fromType<TDateTime>()) {
                return *static_cast<const TDateTime*>(v.constData());
            }
            break;
        case PropertyKind::Color:
            if (type == QMetaType::fromType<TAlphaColor>()) {
                return *static_cast<const TAlphaColor*>(v.constData());
            }
            break;
        case PropertyKind::String:
            if (id == QMetaType::QString)
                return toUtf8(*static_cast<const QString*>(v.constData()));
            if (type == QMetaType::fromType<std::string>()) {
                return *static_cast<const std::string*>(v.constData());
            }
            break;
        case PropertyKind::Char:
            // A Char comes back as its single UTF-16 code unit.
            if (id == QMetaType::QChar) return static_cast<const QChar*>(v.constData())->unicode();
            break;
        case PropertyKind::Boolean:
            if (id == QMetaType::Bool) return *static_cast<const bool*>(v.constData());
            break;
        case PropertyKind::StringList:
            // Each line is encoded into a new string; no buffers are reused on this path.
            if (id == QMetaType::QStringList) {
                std::vector<std::string> lines;
                for (const QString& s : *static_cast<const QStringList*>(v.constData())) {
                    lines.push_back(toUtf8(s));
                }
                return lines;
            }
            break;
        case PropertyKind::Class:
        case PropertyKind::List:
            // Any QObject pointer is accepted here without checking it against the declared class.
            if (type.flags() & QMetaType::PointerToQObject) {
                return *static_cast<QObject* const*>(v.constData());
            }
            break;
        case PropertyKind::Variant:
        case PropertyKind::Other:
            break;
    }
    return std::monostate{};
}

// n is cut to the type's low bytes: 300 into a 1-byte type gives 44, and -1 into 4 bytes stores
// 0xFFFFFFFF, which a signed int reads back as -1. Sizes other than 1, 2, 4 or 8 give an invalid
// QVariant.
QVariant integerVariant(QMetaType type, std::int64_t n) {
    switch (type.sizeOf()) {
        case 1: {
            auto x = static_cast<std::uint8_t>(n);
            return QVariant(type, &x);
        }
        case 2: {
            auto x = static_cast<std::uint16_t>(n);
            return QVariant(type, &x);
        }
        case 4: {
            auto x = static_cast<std::uint32_t>(n);
            return QVariant(type, &x);
        }
        case 8:
            return QVariant(type, &n);
        default:
            return QVariant();
    }
}

// A std::string property receives the text unchanged; every other type receives a QString decoded
// from UTF-8.
QVariant stringVariant(QMetaType type, const std::string& s) {
    if (type == QMetaType::fromType<std::string>()) return QVariant::fromValue(s);
    return QVariant(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
}

}  // namespace kq::refl::detail
