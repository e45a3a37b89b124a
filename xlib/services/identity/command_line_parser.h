#pragma once

#include <QObject>
#include <string>
#include <string_view>
#include <vector>

namespace kq::services {

// What a command-line parse gives besides the properties it set.
struct CommandLineResult {
    bool ok = true;
    std::string error;  // the message for the user when !ok
    bool help = false;  // "help" or "h" was given
};

// Sets the published properties of `target` from the command-line items (without the program
// path). Property attributes (Q_CLASSINFO "<property>@<key>"):
//   positional = "N"  the N-th item (1-based) sets it, whatever it looks like
//   named = "text"    the parameter name, when other than the property's
//   help, valueName   texts for the help
// Every item may also be a named parameter: [--]name[=value], the name matched without case. A
// Boolean is true when its name is present, whatever value follows; a parameter without a value
// keeps its default; an integer value must be a whole number in range. An item that is exactly
// "=" is refused; items that name no parameter are ignored. Stops at the first error. The help
// switch ("help" or "h") may also be written with one dash (-h).
CommandLineResult parseCommandLine(QObject& target, const std::vector<std::string>& items);

// The help text for the class: its "description" class attribute, then one line per parameter
// and the help switch.
std::string commandLineHelp(const QMetaObject& cls, std::string_view program);

}  // namespace kq::services
