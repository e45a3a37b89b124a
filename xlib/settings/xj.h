#pragma once

#include <string>

class QObject;

// The JSON text of `aObject`'s published properties (compact, members sorted by name); empty
// for no object. `NoClassType` leaves out the class-type member. Writer errors (XJSONError)
// pass to the caller.
std::string xj(QObject* aObject, bool NoClassType);

// Fills `aObject`'s published properties from `json`. False when the text is empty, malformed
// or could not be read in full; `error` then says why, and the failure is logged on the
// "tXJOps" logger. Properties read before a failure keep their new values; members the text
// does not hold leave their properties as they were. Never throws.
bool xjtoObject(const std::string& json, QObject* aObject, bool NoClassType,
                std::string* error = nullptr);
