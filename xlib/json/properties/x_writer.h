#pragma once

#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/reflection/reflection_fwd.h"
#include "xlib/json/properties/x_persistence.h"
#include "xlib/json/properties/x_property_paths.h"
#include "xlib/json/tokens/json_writer.h"

class QObject;
class TCollection;
class TList;
class XBitmap;
class XDoubleList;
class XIntegerList;
class XObjectDictionary;
class XObjectList;
struct QMetaObject;

// Writes an object's published properties as JSON through an XJSONWriter: one member per
// property in the settings-file order, nested objects as objects, object lists, plain lists and
// collections as arrays of objects, string, integer and double lists as arrays of bare values,
// dictionaries as arrays of one-member objects, bitmaps as hexadecimal text. One writer per run;
// the text reaches the target when the writer is destroyed.
class XWriter {
public:
    using LogReceiver = std::function<void(const std::string& text)>;

    explicit XWriter(std::string& AStream);
    ~XWriter();
    XWriter(const XWriter&) = delete;
    XWriter& operator=(const XWriter&) = delete;

    // Writes `AObject` (null writes null). Modes 1 and 2 refuse an empty path entry
    // (XJSONError) before anything is written.
    void Write(QObject* AObject);

    // Writes {"<name>":[...]}: one object holding the array of `objects`, each written as an
    // object (an absent one as {}).
    void WriteArray(const std::string& name, const XObjectArray& objects);

    void SetMode(int value);  // 0 plain, 1 exclude paths, 2 include paths
    void SetExcludedComponents(bool value);
    void SetExcludeEvents(bool value);
    void SetExcludeProperties(std::vector<std::string> list);

    // Whether a property is written in modes 1 and 2 (records its path in fPropList).
    bool CheckProp(const QObject& obj, const kq::refl::Property& p);
    // The path starts with one of the wildcard prefixes (letter case ignored).
    bool CheckWild(const std::string& path) const;
    // Removes `segment` and the rest of its path segment: root.L.Item3.x -> root.L.x.
    static std::string ChopIndex(const std::string& path, std::string_view segment);
    void DoLog(const std::string& text);

    XJSONWriter& Writer() { return *FWriter; }

    int fMode = 0;
    std::vector<std::string> fExProps;   // mode 1
    std::vector<std::string> fIncProps;  // mode 2
    std::vector<std::string> FWildIncs;  // lower-cased wildcard prefixes
    bool FExcludeComponents = false;
    bool FExcludeEvents = true;
    bool FLog = false;
    bool FLogOnlyExcluded = false;
    bool FLogEvents = false;
    LogReceiver FonLog;
    bool fDoPropList = true;
    kq::json::XPropertyPaths fPropList;  // paths of the properties written (modes 1 and 2)
    std::string ClassTypeVariable = "$type";
    std::vector<std::string> FExcludeProperties;
    QObject* FIOReference = nullptr;
    QObject* FRootObject = nullptr;
    kq::json::XCustomWriteProperty FOnCustomWriteProperty;
    kq::json::XCustomIsAssignableProperty FOnCustomIsAssignableProperty;

private:
    void GetWildIncs();
    // Modes 1 and 2 test paths (or trace) rather than only record them.
    bool IsTesting() const { return FLog || (fMode == 1 ? !fExProps.empty() : fMode == 2); }
    // How objects of a class are written, worked out once per class and run.
    enum class Form : std::uint8_t {
        Object,
        StringList,
        IntegerList,
        DoubleList,
        ObjectList,
        Dictionary,
        List,
        Collection,
        Bitmap,
        Strings,
    };
    struct ClassFacts {
        const QMetaObject* cls = nullptr;
        const kq::refl::ClassProperties* props = nullptr;
        Form form = Form::Object;
        bool component = false;
        bool font = false;
    };
    const ClassFacts& FactsOf(const QMetaObject& cls);
    const kq::refl::ClassProperties& PropertiesOf(const QObject& obj);
    void WriteObject(QObject* obj);
    // Writes `obj` by the first container form its class passes; false when it passes none.
    bool WriteContainer(QObject& obj);
    void WriteSingleObject(QObject* obj);
    void WriteProperties(const QObject& obj);
    void WriteProperty(const QObject& obj, const kq::refl::Property& p);
    void WritePropInfoValue(const QObject& obj, const kq::refl::Property& p);
    void WriteEvent(const QObject& obj, const kq::refl::Property& p);
    void WriteGenericObjectList(const XObjectList& list);
    void WriteGenericStringList(const QStringList& lines);
    void WriteQText(const QString& text);
    void WriteGenericIntegerList(const XIntegerList& list);
    void WriteGenericDoubleList(const XDoubleList& list);
    void WriteGenericDictionary(const XObjectDictionary& dict);
    void WriteList(const TList& list);
    void WriteCollection(const TCollection& coll);
    void WriteBitmap(const XBitmap& bmp);
    bool IsExcludedName(const std::string& name) const;

    std::string& FStream;
    std::unique_ptr<XJSONWriter> FWriter;
    // Reused for every text and string-list value of the run.
    std::string FText;
    std::vector<std::string> FLines;
    QString FQText;
    QStringList FQLines;
    std::vector<ClassFacts> FClasses;
    std::size_t FLastClass = 0;  // the class FactsOf found last
};
