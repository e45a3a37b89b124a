#include "xlib/settings/persistence_run.h"

#include <QObject>
#include <exception>

#include "xlib/json/properties/x_persistence.h"
#include "xlib/json/tokens/json_reader.h"

namespace kq::settings::detail {
namespace {

// Every run starts from clean per-run settings: no exclusion list, and the class-type member
// only when the caller wants one.
void prepare(XPersistence& run, const RunOptions& options) {
    run.FExcludeProperties.clear();
    if (options.noClassType) run.ClassTypeVariable.clear();
}

// The property reader stops at the end of the top value. Anything but blanks behind it (a
// second object, a pasted fragment, a broken edit) means the text is not what a save wrote, so
// the read is not whole; XJSONReader throws "Multiple root values not allowed" for it.
void requireNothingAfterTopValue(std::string_view json) {
    XJSONReader tail(json);
    tail.SkipValue();
    if (tail.Peek() != jstoEOF) throw XJSONReader::EMultipleRootNotAllowed();
}

}  // namespace

WriteOutcome writeProperties(QObject& object, const RunOptions& options) {
    XPersistence run;
    prepare(run, options);
    WriteOutcome out;
    out.trace = run.AMSaveSettingsToStream(&object, options.mode, options.props, options.log,
                                           options.logOnlyExcluded, options.logEvents,
                                           options.exComps, out.json);
    out.propList = std::move(run.Fproplist);
    return out;
}

ReadOutcome readProperties(QObject& object, std::string_view json, const RunOptions& options) {
    XPersistence run;
    prepare(run, options);
    run.FIOReference = &object;
    run.FRootObject = &object;
    ReadOutcome out;
    try {
        out.trace = run.AMLoadSettingsFromStream(&object, options.mode, options.props, options.log,
                                                 options.logOnlyExcluded, options.logEvents,
                                                 options.exComps, json);
        requireNothingAfterTopValue(json);
        out.ok = true;
    } catch (const std::exception& e) {
        out.error = e.what();
        out.trace = run.logtext;
    }
    return out;
}

}  // namespace kq::settings::detail
