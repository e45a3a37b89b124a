#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "xlib/json/properties/x_persistence.h"

// Runs of the property road as the tests of the newer kinds use them.
namespace xrun {

// Mode 1 with an empty list (what every settings file takes), components by name.
inline std::string Write(QObject* object, const std::string& classType = "") {
    XPersistence run;
    run.ClassTypeVariable = classType;
    std::string text;
    run.AMSaveSettingsToStream(object, 1, {}, false, false, false, true, text);
    return text;
}

// Reads `json` into `object` with trace on; answers the trace lines.
inline std::vector<std::string> Read(QObject* object, const std::string& json,
                                     const std::string& classType = "") {
    XPersistence run;
    run.ClassTypeVariable = classType;
    return run.AMLoadSettingsFromStream(object, 1, {}, true, false, false, true, json);
}

inline std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

// Lines of the trace that report failures.
inline std::vector<std::string> Failures(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (line.rfind("FAIL ", 0) == 0 || line.rfind("SET FAIL ", 0) == 0) out.push_back(line);
    }
    return out;
}

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace xrun
