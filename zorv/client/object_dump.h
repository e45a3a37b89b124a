#pragma once

#include <QObject>
#include <string>

// The JSON text of an object dump: "@Class", then the published readable properties (own
// class first), nested objects down to `nestingLimit` levels (the top object is level 1).
std::string ObjectToJson(const QObject& object, int nestingLimit = 5);

namespace kq::log {

// A JSON string literal in the dump's escaping (\b \t \n \f \r, \" \\, \uXXXX for every other
// code point below 32 or from 128 up).
std::string DumpString(const std::string& utf8);

}  // namespace kq::log
