// kqz-standin-build: a small program that stands in for a build of the panel where a real ELF
// program of this machine is needed. "--help" prints a line and ends with 0, as the panel does;
// any other start does not come up: "hang" waits until it is killed, anything else ends with 3
// at once. Bytes appended to the file (to tell two copies apart) do not change what it does.
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::puts("Usage: kqz-standin-build [--help | hang]");
            return 0;
        }
        if (std::strcmp(argv[i], "hang") == 0) {
            for (;;) ::pause();
        }
    }
    return 3;
}
