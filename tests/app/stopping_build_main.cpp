// A build of the program that dies in the middle of its swap, the way a power cut or a kill
// would end it: after the swap step named by KQ3_STOP_AFTER_SWAP_STEP ("keep", "place"), it
// kills itself (SIGKILL), so nothing of the program runs after that step. Otherwise it is the
// program.
#include <signal.h>

#include <QApplication>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/startup.h"
#include "xlib/services/update/txappupdate.h"
#include "xlib/services/update/update_files.h"

int main(int argc, char** argv) {
    if (const std::optional<int> code = kq::app::commandLineExit(argc, argv)) return *code;
    QApplication app(argc, argv);
    kq::app::ProgramOptions options;
    const char* stopAfter = std::getenv("KQ3_STOP_AFTER_SWAP_STEP");
    if (stopAfter && *stopAfter) {
        const std::string step(stopAfter);
        options.adjustUpdateHost = [step](kq::services::AppUpdateHost& host) {
            host.swapStep = [step](kq::services::SwapStep which, const std::string& from,
                                   const std::string& to, std::string& reason) {
                const bool done = kq::services::performSwapStep(which, from, to, reason);
                if (done && step == kq::services::swapStepName(which)) ::raise(SIGKILL);
                return done;
            };
        };
    }
    return kq::app::runProgram(app, argc, argv, options);
}
