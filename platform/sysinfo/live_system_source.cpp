/*
 * Reads the facts of the running Linux machine for SystemSource. POSIX calls supply the host,
 * user, CPU count and kernel, while files under /proc, /sys and /etc go to the parsers of the
 * included headers. Each query reads afresh on every call and shares no state with the others.
 * Each one also runs inside orEmpty, so an exception becomes an empty or default value.
 */
#include "platform/sysinfo/live_system_source.h"

#include <limits.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/sysinfo/file_text.h"
#include "platform/sysinfo/network_sources.h"
#include "platform/sysinfo/os_release.h"
#include "platform/sysinfo/proc_info.h"
#include "platform/sysinfo/proc_net.h"
#include "platform/sysinfo/resolv_conf.h"
#include "platform/sysinfo/screens.h"
#include "platform/sysinfo/text_lines.h"

namespace kq::sysinfo {

namespace {

// A fact that cannot be read is empty: nothing here may throw to the caller, not even
// std::bad_alloc from a huge file.
template <typename Read>
auto orEmpty(Read read) noexcept -> decltype(read()) {
    try {
        return read();
    } catch (...) {
        // {} gives the result type's value-initialised form: "" for a string, or default fields
        // for a struct.
        return {};
    }
}

std::string dmiField(const char* name) {
    // sysfs DMI files end in a newline, so trimming leaves the bare value; an unreadable file
    // gives "".
    return std::string(kq::text::trim(
        readFileText(std::filesystem::path("/sys/class/dmi/id") / name), detail::kBlanks));
}

}  // namespace

std::string LiveSystemSource::executablePath() const {
    return orEmpty([] {
        std::error_code ec;
        // The error_code overload does not throw; on failure it gives an empty path, and so "".
        return std::filesystem::read_symlink("/proc/self/exe", ec).string();
    });
}

std::string LiveSystemSource::hostName() const {
    return orEmpty([] {
        char name[HOST_NAME_MAX + 1] = {};
        // Passing one byte less than the buffer leaves the last byte '\0', so the name stays
        // terminated even if gethostname truncates it.
        if (::gethostname(name, sizeof name - 1) != 0) return std::string();
        return std::string(name);
    });
}

std::string LiveSystemSource::userName() const {
    return orEmpty([] {
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        // sysconf answers -1 when it has no limit to report; 16384 bytes is used then.
        std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
        passwd entry{};
        passwd* found = nullptr;
        // A failure such as a buffer too small, or no entry for the effective uid, gives "" with
        // no retry.
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
            !found || !found->pw_name) {
            return std::string();
        }
        return std::string(found->pw_name);
    });
}

OsInfo LiveSystemSource::os() const {
    return orEmpty([] {
        UnameFacts facts;
        utsname u{};
        // If uname fails, facts keep their defaults and only os-release fills the result.
        if (::uname(&u) == 0) facts = {u.sysname, u.release, u.machine};
        // os-release lives in /etc, with /usr/lib as the vendor's fallback.
        std::string text = readFileText("/etc/os-release");
        // An empty /etc file is treated like a missing one.
        if (text.empty()) text = readFileText("/usr/lib/os-release");
        return osInfoFrom(parseOsRelease(text), facts);
    });
}

DmiInfo LiveSystemSource::dmi() const {
    return orEmpty([] {
        return DmiInfo{dmiField("sys_vendor"), dmiField("product_name"), dmiField("board_vendor"),
                       dmiField("board_name")};
    });
}

NetworkInfo LiveSystemSource::network() const {
    return orEmpty([] {
        NetworkSources sources;
        sources.links = readSysNetLinks("/sys/class/net");
        sources.ipv4 = readIpv4Addresses();
        sources.ipv6 = parseIfInet6(readFileText("/proc/net/if_inet6"));
        sources.routes4 = parseRouteTable(readFileText("/proc/net/route"));
        sources.routes6 = parseIpv6RouteTable(readFileText("/proc/net/ipv6_route"));
        sources.resolv = parseResolvConf(readFileText("/etc/resolv.conf"));
        return buildNetworkInfo(sources);
    });
}

CpuInfo LiveSystemSource::cpu() const {
    return orEmpty([] {
        // sysconf answers -1 on failure, which is reported as 0 processors.
        const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
        return CpuInfo{online > 0 ? static_cast<int>(online) : 0,
                       parseCpuModel(readFileText("/proc/cpuinfo"))};
    });
}

MemoryInfo LiveSystemSource::memory() const {
    return orEmpty([] { return parseMeminfo(readFileText("/proc/meminfo")); });
}

std::vector<ScreenInfo> LiveSystemSource::screens() const {
    return orEmpty([] { return currentScreens(); });
}

}  // namespace kq::sysinfo
