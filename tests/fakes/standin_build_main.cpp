// kqz-standin-build: a small program that stands in for a build of the panel where a real ELF
// program of this machine is needed. "--help" prints a line and ends with 0, as the panel does.
// Any other start does not come up unless asked: "up" comes up as the panel does after a restart
// on trial (it removes the trial file beside it when its token is the one in KQ3_RESTART_TRIAL)
// and then waits until it is ended; "hang" waits without coming up; "--sleepms=abc" is refused
// as the panel refuses a malformed command line (status 2); anything else ends with 3 at once.
// Bytes appended to the file (to tell two copies apart) do not change what it does.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The trial file of the program at `path`: its extension replaced by ".temp.trial".
std::string trialFileOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExt ? path.substr(0, dot) : path) + ".temp.trial";
}

void comeUp(const char* self) {
    const char* token = std::getenv("KQ3_RESTART_TRIAL");
    if (token == nullptr || *token == '\0') return;
    const std::string trial = trialFileOf(self);
    std::string written;
    std::getline(std::ifstream(trial), written);
    if (written == token) ::unlink(trial.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::puts("Usage: kqz-standin-build [--help | up | hang]");
            return 0;
        }
        if (std::strcmp(argv[i], "--sleepms=abc") == 0) return 2;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "up") == 0) comeUp(argv[0]);
        if (std::strcmp(argv[i], "up") == 0 || std::strcmp(argv[i], "hang") == 0) {
            for (;;) ::pause();
        }
    }
    return 3;
}
