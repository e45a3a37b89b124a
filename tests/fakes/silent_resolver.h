#pragma once

#include <chrono>
#include <string>

namespace kq::fakes {

// A name server that never answers, for the names under kSilentDomain: linked into a test
// program (or preloaded into the real one, libkqz_silent_resolver.so), it takes the C library's
// getaddrinfo, and a look-up of such a name blocks as one sent to a silent server does, until
// kSilentFor has passed, then fails as "try again". Every other name is resolved as usual.
//
//     request.url = "http://" + kq::fakes::silentHost("device") + ":4747/get";
inline constexpr const char* kSilentDomain = ".silent.test";
// A resolver with a dead name server gives up after about 10 s (5 s per try, two tries).
inline constexpr std::chrono::seconds kSilentFor{10};

// "name.silent.test".
inline std::string silentHost(const std::string& name) {
    return name + kSilentDomain;
}
// Look-ups of silent names begun so far in this process, and those still blocked.
int silentLookupsStarted();
int silentLookupsBlocked();

}  // namespace kq::fakes
