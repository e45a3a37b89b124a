#include "fakes/silent_resolver.h"

#include <dlfcn.h>
#include <netdb.h>

#include <atomic>
#include <string_view>
#include <thread>

namespace kq::fakes {

namespace {

std::atomic<int> gStarted{0};
std::atomic<int> gBlocked{0};

bool isSilent(const char* node) {
    if (!node) return false;
    const std::string_view name(node);
    const std::string_view domain(kSilentDomain);
    return name.size() > domain.size() && name.substr(name.size() - domain.size()) == domain;
}

using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

}  // namespace

int silentLookupsStarted() {
    return gStarted.load();
}

int silentLookupsBlocked() {
    return gBlocked.load();
}

}  // namespace kq::fakes

// Takes the C library's name: the program's own definition comes first for every library that
// resolves names (libcurl's resolver thread among them).
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) {
    using namespace kq::fakes;
    if (isSilent(node)) {
        ++gStarted;
        ++gBlocked;
        std::this_thread::sleep_for(kSilentFor);
        --gBlocked;
        return EAI_AGAIN;
    }
    static const auto next = reinterpret_cast<GetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (!next) return EAI_FAIL;
    return next(node, service, hints, result);
}
