// kqz-fake-fs: a loopback file service for people and shell checks.
//   kqz-fake-fs --root DIR [--map "/files=d:\files"]... [--port N] [--tls] [--host H]
//               [--base /api] [--trickle-ms MS [--trickle-bytes B]] [--reply OP=FILE]...
// Serves DIR as the first map entry's server folder. Prints "listening on <service URI>" once
// it accepts requests (and, with --tls, "certificate <file>" to trust); SIGINT or SIGTERM stop
// it. --trickle-ms makes a slow server of it: the icon GETs and the listings send their bodies
// B bytes at a time (default 16), MS milliseconds apart. --reply makes operation OP answer
// 200 with the contents of FILE as its body (a malformed or huge reply).
#include <signal.h>

#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fakes/fake_file_service.h"

namespace {

// What a trickling server sends slowly: the plain icon GETs and every listing operation.
constexpr const char* kTrickled[] = {"icons",      "GetItems",  "GetFiles", "GetFolders",
                                     "getFileDir", "getURLDir", "GetAll",   "GetNames"};

bool parseCount(const std::string& value, long long max, long long& out) {
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), out);
    return ec == std::errc() && ptr == value.data() + value.size() && out >= 0 && out <= max;
}

int usage(const char* why) {
    std::fprintf(stderr,
                 "kqz-fake-fs: %s\n"
                 "usage: kqz-fake-fs --root DIR [--map \"/files=d:\\files\"]... [--port N] "
                 "[--tls] [--host H] [--base /api] [--trickle-ms MS [--trickle-bytes B]]\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    kq::fakes::FakeFileServiceOptions options;
    options.pathMap.clear();
    int port = 0;
    long long trickleMs = 0;
    long long trickleBytes = 16;
    std::vector<std::pair<std::string, std::string>> replies;  // operation, file
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (name == "--help" || name == "-h") return usage("a fake file service");
        if (name == "--tls") {
            options.tls = true;
            continue;
        }
        if (i + 1 >= argc) return usage("missing value");
        const std::string value = argv[++i];
        if (name == "--port") {
            const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
            if (ec != std::errc() || ptr != value.data() + value.size() || port < 0 ||
                port > 65535) {
                return usage("--port needs a number 0..65535");
            }
        } else if (name == "--root") {
            options.root = value;
        } else if (name == "--map") {
            if (value.find('=') == std::string::npos) return usage("--map needs \"/url=folder\"");
            options.pathMap.push_back(value);
        } else if (name == "--host") {
            options.host = value;
        } else if (name == "--base") {
            options.basePath = value;
        } else if (name == "--trickle-ms") {
            if (!parseCount(value, 600000, trickleMs)) return usage("--trickle-ms needs 0..600000");
        } else if (name == "--trickle-bytes") {
            if (!parseCount(value, 1 << 20, trickleBytes) || trickleBytes == 0) {
                return usage("--trickle-bytes needs 1..1048576");
            }
        } else if (name == "--reply") {
            const auto eq = value.find('=');
            if (eq == std::string::npos || eq == 0) return usage("--reply needs \"OP=FILE\"");
            replies.emplace_back(value.substr(0, eq), value.substr(eq + 1));
        } else {
            return usage("unknown option");
        }
    }
    if (options.root.empty()) return usage("--root is required");
    if (options.pathMap.empty()) options.pathMap.push_back("/files=d:\\files");

    // Block the stop signals before any thread starts, so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        kq::fakes::FakeFileService service(options);
        if (!service.start(port)) {
            std::fprintf(stderr, "kqz-fake-fs: cannot listen on %s:%d\n", options.host.c_str(),
                         port);
            return 1;
        }
        if (trickleMs > 0) {
            for (const char* operation : kTrickled) {
                service.setFault(operation, {.paceBytes = static_cast<std::size_t>(trickleBytes),
                                             .pacePause = std::chrono::milliseconds(trickleMs)});
            }
        }
        for (const auto& [operation, file] : replies) {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "kqz-fake-fs: cannot read %s\n", file.c_str());
                return 1;
            }
            kq::fakes::FileServiceFault fault;
            fault.body = std::make_shared<const std::string>(std::istreambuf_iterator<char>(in),
                                                             std::istreambuf_iterator<char>());
            service.setFault(operation, fault);
        }
        std::printf("listening on %s\n", service.serviceUri().c_str());
        if (options.tls) std::printf("certificate %s\n", service.certFile().c_str());
        std::fflush(stdout);

        int received = 0;
        sigwait(&stopSignals, &received);
        service.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kqz-fake-fs: %s\n", e.what());
        return 1;
    }
    return 0;
}
