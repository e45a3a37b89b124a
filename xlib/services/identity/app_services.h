#pragma once

#include <string>

#include "xlib/services/identity/app_process.h"
#include "xlib/services/identity/txappinfo.h"
#include "xlib/services/identity/txappman.h"
#include "xlib/services/identity/txparams.h"

// The program's process-wide command line, application facts and application manager, made
// by explicit start-up calls in this order and freed by stopAppServices at the end. Each
// accessor throws std::logic_error when its object has not been started.

namespace kq::services {

// Records the process facts and parses the command line into xParams. Answers the message to
// show when the line is malformed (the start must then end), else an empty text.
std::string startAppParams(int argc, const char* const* argv);
// Makes xAppInfo and registers it in the information registry (xInfo owns it).
void startAppInfo();
// Makes xApp, which logs "Appman"; the start-up then calls xApp().CheckSleep().
void startAppMan(txAppMan::QuitHook quit);
// Frees xApp and xParams; xAppInfo goes with the information registry (stopInfoRegistry).
void stopAppServices();

}  // namespace kq::services

const txParams& xParams();
txAppMan& xApp();
txAppInfo& xAppInfo();
