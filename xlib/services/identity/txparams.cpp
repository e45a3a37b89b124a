/*
 * Connects txParams to the shared command-line parser and help writer; each Parse call records
 * whether the help switch appeared.
 */
#include "xlib/services/identity/txparams.h"

txParams::txParams() = default;

kq::services::CommandLineResult txParams::Parse(const std::vector<std::string>& items) {
    kq::services::CommandLineResult result = kq::services::parseCommandLine(*this, items);
    Help_ = result.help;
    return result;
}

std::string txParams::HelpText(const std::string& program) {
    return kq::services::commandLineHelp(staticMetaObject, program);
}
