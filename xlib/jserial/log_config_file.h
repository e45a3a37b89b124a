#pragma once

#include <string>

class tLogCFG;

// The logging configuration file: "zorv.json" in the folder "zorv" beside the executable. It is
// only read, once, when the first logger of the process is made; the folder is created when it
// is missing, and a missing file means every class logs.
namespace kq::jserial {

// executableFolder() + "/zorv".
std::string logConfigFolder();

// Points the store at logConfigFolder() (creating the folder) and loads "zorv.json" into it
// through a TJSerial of its own (the serializer road's rules: scalar members by name without
// regard to case, "classes" only under that name, declaration order, the first failure ends
// the read with what was read before it kept). A failure is logged by the store; nothing is
// thrown. It is the configuration loader of the logging client's environment
// (kq::log::LogEnvironment::configLoader): the start-up installs it before anything logs and
// then reads the configuration (logConfig()) before any other thread logs.
void loadLogConfigFile(tLogCFG& store);

}  // namespace kq::jserial
