/*
 * Connects txParams to the xlib command-line parser and help writer; each Parse call records
 * whether the help switch appeared.
 */
#include "xlib/services/txparams.h"

txParams::txParams() = default;

xlib::CommandLineResult txParams::Parse(const std::vector<std::string>& items) {
    xlib::CommandLineResult result = xlib::parseCommandLine(*this, items);
    Help_ = result.help;
    return result;
}

std::string txParams::HelpText(const std::string& program) {
    return xlib::commandLineHelp(staticMetaObject, program);
}
