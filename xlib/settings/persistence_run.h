#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xlib/json/properties/x_property_paths.h"

class QObject;

// The one place where the JSON operations call the published-property writer and reader.
namespace kq::settings::detail {

struct RunOptions {
    int mode = 1;  // tXJMode as a number
    std::vector<std::string> props;
    bool log = false;
    bool logOnlyExcluded = false;
    bool logEvents = false;
    bool exComps = true;
    bool noClassType = false;  // no class-type member written or expected
};

struct WriteOutcome {
    std::string json;
    kq::json::XPropertyPaths propList;  // paths of the properties written
    std::vector<std::string> trace;
};

struct ReadOutcome {
    bool ok = false;
    std::string error;  // why the read failed
    std::vector<std::string> trace;
};

// Writer errors pass to the caller.
WriteOutcome writeProperties(QObject& object, const RunOptions& options);
// Never throws: a failure is the outcome.
ReadOutcome readProperties(QObject& object, std::string_view json, const RunOptions& options);

}  // namespace kq::settings::detail
