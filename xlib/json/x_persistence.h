#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "xlib/json/json_error.h"

class QObject;
struct QMetaObject;

// Path list of the property writer and reader: entries like root.a.b, root.a* (mode 2 wildcard).
using XExcludePropertyListArray = std::vector<std::string>;

// Raised when an object cannot be created by class name, or an object lacks its class-type member.
class ETMSFNCReaderException : public XJSONError {
public:
    explicit ETMSFNCReaderException(const std::string& message) : XJSONError(message) {}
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
    // Kept for callers that set them; no class here offers the reference or factory interfaces,
    // and no property holds an event, so neither changes what is written or read.
    QObject* FIOReference = nullptr;
    QObject* FRootObject = nullptr;

    // Paths of the properties written by the last save (unchopped, e.g. root.units.Item0.PC).
    std::vector<std::string> Fproplist;
    // Trace of the run: collected while Flog is set.
    bool Flog = false;
    std::vector<std::string> logtext;
    void dolog(const std::string& text);

    // Writes `AObject` as JSON, appended to `AStream`. amode: 0 plain (FExcludeProperties apply),
    // 1 skip the paths in aProps, 2 only the paths in aProps (entries ending in "*" admit
    // everything below). aDoLog traces the run, adoLogOnlyEx traces skipped properties only,
    // adoEv traces event properties too; aExComps is only traced ("Exclude Components TRUE" /
    // "FALSE"): nothing is left out for it. Answers the trace lines. Writer errors (XJSONError)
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

    // A new object of the class registered under `AClassName` in kq::refl::classRegistry(), made
    // by its default constructor (its defaults apply); it must be `BaseClass` or derive from it
    // when one is given. Throws ETMSFNCReaderException with the registry's text:
    // Type "X" not found / Type "X" does not inherit from B / Type "X" not supported.
    static std::unique_ptr<QObject> CreateObject(std::string_view AClassName,
                                                 const QMetaObject* BaseClass);

    // True when the class or an ancestor has one of the names (letter case included).
    static bool IsDescendingClass(const QMetaObject& cls, const std::vector<std::string>& names);
    // True for generic object lists (XObjectList and its descendants).
    static bool IsGenericList(const QMetaObject& cls);

    // Held by every load and save run, so runs from the UI and the update thread take turns.
    // Recursive: a caller may hold it around its own bookkeeping and the run inside.
    static std::recursive_mutex& RunMutex();
};
