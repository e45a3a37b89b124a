// The runs of XPersistence: a whole object written or read through the property writer and
// reader. Kept apart from the facts both of those ask of XPersistence (x_persistence.cpp), which
// they need and which need neither of them.
#include <QFile>
#include <QObject>
#include <QString>
#include <mutex>

#include "platform/files/bounded_file.h"
#include "xlib/core/file_replace.h"
#include "xlib/json/properties/x_persistence.h"
#include "xlib/json/properties/x_reader.h"
#include "xlib/json/properties/x_writer.h"

using kq::json::XJSONError;

// Runs one save under the run lock: an XWriter takes this object's settings and writes `AObject`
// into `AStream`. Mode 1 takes `aProps` as paths to leave out, mode 2 as the only paths to write,
// and mode 0 ignores them. Events are always left out.
std::vector<std::string> XPersistence::AMSaveSettingsToStream(
    QObject* AObject, int amode, const XExcludePropertyListArray& aProps, bool aDoLog,
    bool adoLogOnlyEx, bool adoEv, bool aExComps, std::string& AStream) {
    std::lock_guard lock(RunMutex());
    // Cleared first, so after the run it holds only this run's paths.
    Fproplist.clear();
    Flog = aDoLog;
    {
        // The token writer hands its text over when it is destroyed, also after a failure.
        XWriter writer(AStream);
        writer.FLog = aDoLog;
        // Writer trace goes through dolog, which only logs when Flog is set.
        writer.FonLog = [this](const std::string& text) { dolog(text); };
        writer.FLogOnlyExcluded = adoLogOnlyEx;
        writer.FLogEvents = adoEv;
        writer.SetMode(amode);
        writer.SetExcludedComponents(aExComps);
        writer.SetExcludeEvents(true);
        if (amode == 1) writer.fExProps = aProps;
        if (amode == 2) writer.fIncProps = aProps;
        writer.ClassTypeVariable = ClassTypeVariable;
        writer.FExcludeProperties = FExcludeProperties;
        writer.FIOReference = FIOReference;
        writer.FRootObject = FRootObject;
        writer.FOnCustomWriteProperty = FOnCustomWriteProperty;
        // Both ways out move the writer's recorded paths into Fproplist, so a failed save still
        // shows what was written up to the failure.
        try {
            writer.Write(AObject);
        } catch (...) {
            Fproplist = std::move(writer.fPropList);
            throw;
        }
        Fproplist = std::move(writer.fPropList);
    }
    return logtext;
}

// Mirrors the save for reading: the same mode and list rules, hooks and IO reference, but no path
// list is recorded.
std::vector<std::string> XPersistence::AMLoadSettingsFromStream(
    QObject* AObject, int amode, const XExcludePropertyListArray& aProps, bool aDoLog,
    bool adoLogOnlyEx, bool adoEv, bool aExComps, std::string_view AStream) {
    std::lock_guard lock(RunMutex());
    Flog = aDoLog;
    XReader reader(AStream);
    reader.Flog = aDoLog;
    reader.FlogOnlyExcluded = adoLogOnlyEx;
    reader.Flogevents = adoEv;
    reader.Fonlog = [this](const std::string& text) { dolog(text); };
    // Set before SetExcludedComponents and SetExcludeEvents so that the mode line comes first in
    // the trace.
    reader.setmode(amode);
    reader.SetExcludedComponents(aExComps);
    reader.SetExcludeEvents(true);
    if (amode == 1) reader.fExProps = aProps;
    if (amode == 2) reader.fIncProps = aProps;
    reader.ClassTypeVariable = ClassTypeVariable;
    reader.FExcludeProperties = FExcludeProperties;
    reader.FIOReference = FIOReference;
    reader.FRootObject = FRootObject;
    reader.FOnCustomReadProperty = FOnCustomReadProperty;
    reader.Read(AObject);
    return logtext;
}

void XPersistence::SaveSettingsToStream(QObject* AObject, std::string& AStream) {
    // Mode 0 with no lists: each property is then asked of IXPersistence, or else of
    // FExcludeProperties.
    AMSaveSettingsToStream(AObject, 0, {}, false, false, false, false, AStream);
}

void XPersistence::LoadSettingsFromStream(QObject* AObject, std::string_view AStream) {
    AMLoadSettingsFromStream(AObject, 0, {}, false, false, false, false, AStream);
}

void XPersistence::SaveSettingsToFile(QObject* AObject, const QString& AFileName) {
    std::string text;
    SaveSettingsToStream(AObject, text);
    std::string error;
    const std::string path = QFile::encodeName(AFileName).toStdString();
    if (!kq::core::saveFileContents(path, text, error)) {
        // The message names the file and the reason given by saveFileContents.
        throw XJSONError("Cannot write " + AFileName.toStdString() + ": " + error);
    }
}

void XPersistence::LoadSettingsFromFile(QObject* AObject, const QString& AFileName) {
    const kq::files::FileRead read =
        kq::files::readRegularFile(QFile::encodeName(AFileName).toStdString(),
                                   static_cast<std::size_t>(kMaxSettingsFileBytes));
    // Every read failure is turned into XJSONError carrying the reader's own error text.
    if (!read.ok()) throw XJSONError("Cannot read " + read.error);
    std::string_view text(read.bytes);
    // A UTF-8 byte order mark at the start is dropped before the text reaches the JSON reader.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    LoadSettingsFromStream(AObject, text);
}

// Copies `from`'s readable state onto `to` by writing it to text and reading that text back, using
// a fresh run with default settings.
void XPersistence::AssignProperties(QObject& from, QObject& to) {
    XPersistence run;
    // With no class-type member, the reader neither expects nor checks one, so `to` may be of
    // another class than `from`.
    run.ClassTypeVariable.clear();
    std::string text;
    run.SaveSettingsToStream(&from, text);
    run.LoadSettingsFromStream(&to, text);
}
