// kqz-fake-device: a loopback KQZ switch device for people and shell checks.
//   kqz-fake-device --port P --state 0101 [--mac M] [--info I] [--host H] [--tell-first yes]
// Prints "listening on http://H:P/" once it accepts requests; with --tell-first, also
// "first request at S.NNNNNN" (wall-clock seconds) when the first request arrives, for timing
// a client's start from outside. SIGINT or SIGTERM stop it.
#include <signal.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "fakes/fake_switch_device.h"

namespace {

int usage(const char* why) {
    std::fprintf(stderr,
                 "kqz-fake-device: %s\n"
                 "usage: kqz-fake-device [--port P] [--state 0101] [--mac M] [--info I] "
                 "[--host H] [--tell-first yes]\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    kq::fakes::FakeSwitchDeviceOptions options;
    int port = 4747;
    bool tellFirst = false;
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
        } else if (name == "--tell-first") {
            tellFirst = value == "yes";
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
    std::jthread teller;
    if (tellFirst) {
        teller = std::jthread([&device](std::stop_token stop) {
            // In slices, so that a stop does not wait for a request that never comes.
            while (!stop.stop_requested()) {
                if (device.log().waitForCount(1, std::chrono::milliseconds(100))) {
                    const auto now = std::chrono::system_clock::now().time_since_epoch();
                    const auto us =
                        std::chrono::duration_cast<std::chrono::microseconds>(now).count();
                    std::printf("first request at %lld.%06lld\n",
                                static_cast<long long>(us / 1000000),
                                static_cast<long long>(us % 1000000));
                    std::fflush(stdout);
                    return;
                }
            }
        });
    }

    int received = 0;
    sigwait(&stopSignals, &received);
    device.stop();
    return 0;
}
