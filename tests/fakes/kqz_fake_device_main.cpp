// kqz-fake-device: a loopback KQZ switch device for people and shell checks.
//   kqz-fake-device --port P --state 0101 [--mac M] [--info I] [--host H]
// Prints "listening on http://H:P/" once it accepts requests; SIGINT or SIGTERM stop it.
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "fakes/fake_switch_device.h"

namespace {

int usage(const char* why) {
    std::fprintf(stderr,
                 "kqz-fake-device: %s\n"
                 "usage: kqz-fake-device [--port P] [--state 0101] [--mac M] [--info I] "
                 "[--host H]\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    kq::fakes::FakeSwitchDeviceOptions options;
    int port = 4747;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (name == "--help" || name == "-h") return usage("a fake switch device");
        if (i + 1 >= argc) return usage("missing value");
        const std::string value = argv[++i];
        if (name == "--port") {
            const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
            if (ec != std::errc() || ptr != value.data() + value.size() || port < 0 ||
                port > 65535) {
                return usage("--port needs a number 0..65535");
            }
        } else if (name == "--state") {
            options.state = value;
        } else if (name == "--mac") {
            options.mac = value;
        } else if (name == "--info") {
            options.info = value;
        } else if (name == "--host") {
            options.host = value;
        } else {
            return usage("unknown option");
        }
    }

    // Block the stop signals before any thread starts, so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    kq::fakes::FakeSwitchDevice device(options);
    if (!device.start(port)) {
        std::fprintf(stderr, "kqz-fake-device: cannot listen on %s:%d\n", options.host.c_str(),
                     port);
        return 1;
    }
    std::printf("listening on %s\n", device.baseUrl().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    device.stop();
    return 0;
}
