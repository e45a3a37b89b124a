#pragma once

#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflection/enum_info.h"
#include "platform/reflection/property_kind.h"
#include "platform/reflection/reflection_fwd.h"
#include "xlib/json/properties/x_property_paths.h"
#include "xlib/json/tokens/json_error.h"

class QObject;
class QString;
struct QMetaObject;

// Objects written side by side (XWriter::WriteArray); not owned.
using XObjectArray = std::vector<QObject*>;

// Path list of the property writer and reader: entries like root.a.b, root.a* (mode 2 wildcard).
using XExcludePropertyListArray = std::vector<std::string>;

class XReader;
class XWriter;

namespace kq::json {

// Called before the writer writes a property. Clearing `AWrite` takes the property over: the hook
// writes the member itself through AWriter.Writer() (name and value), or nothing.
using XCustomWriteProperty =
    std::function<void(const QObject& AObject, const std::string& APropertyName,
                       kq::refl::PropertyKind AKind, XWriter& AWriter, bool& AWrite)>;
// Called after the reader read a member's name and before it reads the value. Clearing `ARead`
// takes the value over: the hook must then read (or skip) the value itself through
// AReader.Reader().
using XCustomReadProperty =
    std::function<void(QObject& AObject, const std::string& APropertyName,
                       kq::refl::PropertyKind AKind, XReader& AReader, bool& ARead)>;
// May change whether a class-kind property is written and read as a name (assignable) or as the
// object it holds.
using XCustomIsAssignableProperty = std::function<void(
    const QObject& AObject, const std::string& APropertyName, bool& AAssignable)>;

}  // namespace kq::json

// Raised when an object cannot be created by class name, or an object lacks its class-type member.
class ETMSFNCReaderException : public kq::json::XJSONError {
public:
    explicit ETMSFNCReaderException(const std::string& message) : kq::json::XJSONError(message) {}
};

// One persistence run: the settings the property writer and reader share for that run, and what
// the run leaves behind (trace lines, written property paths). What older designs kept at class
// level lives here, so two runs never see each other's state; RunMutex() orders whole settings
// loads and saves.
class XPersistence {
public:
    // Name of the class-type member written first in every object and expected first when
    // reading; empty: no such member.
    std::string ClassTypeVariable = "$type";
    // Property names (not paths) skipped in mode 0.
    std::vector<std::string> FExcludeProperties;
    // An object that may offer the interfaces of x_persistence_io.h (references, object
    // factories); the settings operations set it to the object being read.
    QObject* FIOReference = nullptr;
    // The object whose published methods event values name (mode 0); see docs/reflected-classes.md.
    QObject* FRootObject = nullptr;

    // Hooks handed to the run's writer and reader (see their types above); empty by default.
    kq::json::XCustomWriteProperty FOnCustomWriteProperty;
    kq::json::XCustomReadProperty FOnCustomReadProperty;

    // Paths of the properties written by the last save (unchopped, e.g. root.units.Item0.PC).
    kq::json::XPropertyPaths Fproplist;
    // Trace of the run: collected while Flog is set.
    bool Flog = false;
    std::vector<std::string> logtext;
    void dolog(const std::string& text);

    // Writes `AObject` as JSON, appended to `AStream`. amode: 0 plain (FExcludeProperties apply),
    // 1 skip the paths in aProps, 2 only the paths in aProps (entries ending in "*" admit
    // everything below); events are written in mode 0 only. aDoLog traces the run, adoLogOnlyEx
    // traces skipped properties only, adoEv traces event properties too; aExComps writes a
    // property holding a component (IsComponent) as the component's name. Answers the trace
    // lines. Writer errors (XJSONError)
    // pass through; the partial text stays in AStream. A null object writes null.
    std::vector<std::string> AMSaveSettingsToStream(QObject* AObject, int amode,
                                                    const XExcludePropertyListArray& aProps,
                                                    bool aDoLog, bool adoLogOnlyEx, bool adoEv,
                                                    bool aExComps, std::string& AStream);
    // Fills `AObject` from `AStream` (UTF-8 JSON); arguments as for the save. Failures of single
    // values are traced and skipped; malformed text at the top object's own level ends the run
    // with XJSONError (properties set before it keep their new values). Answers the trace lines.
    std::vector<std::string> AMLoadSettingsFromStream(QObject* AObject, int amode,
                                                      const XExcludePropertyListArray& aProps,
                                                      bool aDoLog, bool adoLogOnlyEx, bool adoEv,
                                                      bool aExComps, std::string_view AStream);
    // Mode 0, no trace.
    void SaveSettingsToStream(QObject* AObject, std::string& AStream);
    void LoadSettingsFromStream(QObject* AObject, std::string_view AStream);
    // The same through a file. Saving is the settings files' save (kq::core::saveFileContents:
    // replaced whole or left as it was, a link followed, a read-only file refused); loading takes
    // a regular file of at most kMaxSettingsFileBytes (counted while reading; a pipe or a device
    // is refused at once), UTF-8 with or without a byte-order mark. A file that cannot be written
    // or read throws XJSONError naming it; the JSON errors of the stream forms pass through.
    void SaveSettingsToFile(QObject* AObject, const QString& AFileName);
    void LoadSettingsFromFile(QObject* AObject, const QString& AFileName);
    static constexpr qint64 kMaxSettingsFileBytes = 16 * 1024 * 1024;

    // A new object of the class registered under `AClassName` in kq::refl::classRegistry(), made
    // by its default constructor (its defaults apply); it must be `BaseClass` or derive from it
    // when one is given. Throws ETMSFNCReaderException with the registry's text:
    // Type "X" not found / Type "X" does not inherit from B / Type "X" not supported.
    static std::unique_ptr<QObject> CreateObject(std::string_view AClassName,
                                                 const QMetaObject* BaseClass);

    // Type tests by class. Each walks the class and all its ancestors and compares class names
    // exactly, letter case included, so a class of our own passes by deriving from the class
    // named (docs/reflected-classes.md gives the table).
    //
    // Facts of a property as the writer and reader use them.
    static kq::refl::PropertyKind GetPropInfoType(const kq::refl::Property& p);
    static const std::string& GetPropInfoName(const kq::refl::Property& p);
    static const std::string& GetPropInfoTypeName(const kq::refl::Property& p);
    static bool IsWriteOnly(const kq::refl::Property& p);  // no read accessor
    static bool IsReadOnly(const kq::refl::Property& p);   // no write accessor
    // Enumeration and set: the (element) enumeration; null for other kinds.
    static const kq::refl::EnumInfo* GetPropInfoDataTypeInfo(const kq::refl::Property& p);
    // Class kinds: the declared class; null for other kinds.
    static const QMetaObject* GetPropInfoDataTypeInfoClassType(const kq::refl::Property& p);
    // The name of `value` in an enumeration; empty when no entry has it.
    static std::string GetEnumName(const kq::refl::EnumInfo& info, std::int64_t value);
    // Appends the names of the property's enumeration, or of the elements of a set, from the
    // lowest value to the highest; nothing for other kinds.
    static void GetEnumValues(std::vector<std::string>& list, const kq::refl::Property& p);

    // Whether a class-kind property is written and read as a name rather than as the object it
    // holds: it holds no object, or a component while components are excluded. False for every
    // other kind.
    static bool IsAssignableProperty(const QObject& obj, const kq::refl::Property& p,
                                     bool excludeComponents);
    static bool IsAssignableObject(const QObject* held, bool excludeComponents);

    // Copies the published state of `from` into `to` as a mode-0 save of `from` read into `to`
    // (no class-type member): what a collection item takes from an object read for it. Read-only
    // properties are not copied; nested objects and lists are filled in place.
    static void AssignProperties(QObject& from, QObject& to);

    // True when the class or an ancestor has one of the names.
    static bool IsDescendingClass(const QMetaObject& cls, const std::vector<std::string>& names);
    // A generic list: XObjectList (and TObjectList<T>), XStringList, XIntegerList or XDoubleList;
    // when `word` is not empty it must also occur in that list class's name, letter case ignored
    // ("String" picks XStringList).
    static bool IsGenericList(const QMetaObject& cls, std::string_view word = {});
    // XObjectDictionary (and TObjectDictionary<T>).
    static bool IsGenericDictionary(const QMetaObject& cls);
    // TCollection.
    static bool IsCollection(const QMetaObject& cls);
    // A component, written by name while components are excluded: TComponent, XCustomComponent,
    // or a QWidget (Qt's controls).
    static bool IsComponent(const QMetaObject& cls);
    // TControl or QWidget.
    static bool IsControl(const QMetaObject& cls);
    // The non-generic list TList.
    static bool IsList(const QMetaObject& cls);
    // TBitmap, TPicture or XBitmap.
    static bool IsBitmap(const QMetaObject& cls);
    // TStrings (XStringList derives from it).
    static bool IsStrings(const QMetaObject& cls);
    // A font description, whose "Size" member is followed by "IsFMX": TFont or txFont.
    static bool IsFont(const QMetaObject& cls);

    // Type tests by the property's type name (Property::typeName), compared exactly.
    static bool IsColor(std::string_view typeName);       // TAlphaColor, TColor, TGraphicsColor
    static bool IsStrokeKind(std::string_view typeName);  // XGraphicsStrokeKind
    static bool IsFillKind(std::string_view typeName);    // XGraphicsFillKind
    static bool IsDate(std::string_view typeName);        // TDate
    static bool IsDateTime(std::string_view typeName);    // TDateTime
    static bool IsTime(std::string_view typeName);        // TTime

    // Held by every load and save run, so runs from the UI and the update thread take turns.
    // Recursive: a caller may hold it around its own bookkeeping and the run inside.
    static std::recursive_mutex& RunMutex();
};
