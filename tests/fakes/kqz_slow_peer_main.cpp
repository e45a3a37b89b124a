// kqz-slow-peer: a loopback HTTP peer that is slow rather than broken, for people and scripts.
//   kqz-slow-peer [--port P] [--mode trickle|stall|silent] [--pace MS] [--status N]
//                 [--reason TEXT] [--header "Name: value"]... [--body TEXT] [--host H]
// trickle sends the whole reply one byte every MS milliseconds (default 50), stall sends the
// reply's head and then nothing, silent never answers. Prints "listening on http://H:P" once it
// accepts connections, then one line per request as its head arrives ("GET /get"); SIGINT or
// SIGTERM stop it at once, slow replies included.
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/slow_peer.h"

namespace {

int usage(const char* why) {
    std::fprintf(stderr,
                 "kqz-slow-peer: %s\n"
                 "usage: kqz-slow-peer [--port P] [--mode trickle|stall|silent] [--pace MS] "
                 "[--status N] [--reason TEXT] [--header \"Name: value\"]... [--body TEXT] "
                 "[--host H]\n",
                 why);
    return 2;
}

bool number(const std::string& text, int low, int high, int& out) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size() && out >= low && out <= high;
}

}  // namespace

int main(int argc, char** argv) {
    kq::fakes::SlowPeerOptions options;
    int port = 0;
    bool headersGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (name == "--help" || name == "-h") return usage("a slow HTTP peer");
        if (i + 1 >= argc) return usage("missing value");
        const std::string value = argv[++i];
        int n = 0;
        if (name == "--port") {
            if (!number(value, 0, 65535, port)) return usage("--port needs a number 0..65535");
        } else if (name == "--mode") {
            const auto mode = kq::fakes::modeNamed(value);
            if (!mode) return usage("--mode is trickle, stall or silent");
            options.mode = *mode;
        } else if (name == "--pace") {
            if (!number(value, 0, 3600000, n)) return usage("--pace needs milliseconds");
            options.pace = std::chrono::milliseconds(n);
        } else if (name == "--status") {
            if (!number(value, 100, 999, n)) return usage("--status needs a number 100..999");
            options.reply.status = n;
        } else if (name == "--reason") {
            options.reply.reason = value;
        } else if (name == "--header") {
            const auto colon = value.find(':');
            if (colon == std::string::npos || colon == 0)
                return usage("--header needs Name: value");
            // Given fields take the place of the default ones.
            if (!headersGiven) options.reply.headers.clear();
            headersGiven = true;
            std::string field = value.substr(colon + 1);
            field.erase(0, field.find_first_not_of(" \t"));
            options.reply.headers.emplace_back(value.substr(0, colon), field);
        } else if (name == "--body") {
            options.reply.body = value;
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

    kq::fakes::SlowPeer peer(options);
    if (!peer.start(port)) {
        std::fprintf(stderr, "kqz-slow-peer: cannot listen on %s:%d\n", options.host.c_str(), port);
        return 1;
    }
    std::printf("listening on %s\n", peer.baseUrl().c_str());
    std::fflush(stdout);

    // A script waits on these lines, so each goes out as soon as the request is in.
    std::size_t printed = 0;
    for (;;) {
        const timespec step{0, 50'000'000};
        const int received = sigtimedwait(&stopSignals, nullptr, &step);
        const std::vector<std::string> requests = peer.log().entries();
        for (; printed < requests.size(); ++printed) std::printf("%s\n", requests[printed].c_str());
        std::fflush(stdout);
        if (received > 0) break;
    }
    peer.stop();
    return 0;
}
