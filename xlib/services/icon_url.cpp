/*
 * Holds the icon server host in one mutex-guarded function-local setting that starts at
 * kDefaultIconServerHost, and builds icon URLs from whatever host is current.
 */
#include "xlib/services/icon_url.h"

#include <mutex>

namespace kq::services {

namespace {

struct IconServerSetting {
    std::mutex mutex;
    std::string host = kDefaultIconServerHost;
};

IconServerSetting& setting() {
    static IconServerSetting s;
    return s;
}

}  // namespace

std::string iconServerHost() {
    IconServerSetting& s = setting();
    std::lock_guard lock(s.mutex);
    return s.host;
}

void setIconServerHost(std::string host) {
    IconServerSetting& s = setting();
    std::lock_guard lock(s.mutex);
    s.host = std::move(host);
}

}  // namespace kq::services

std::string xpi(const std::string& s) {
    // The host is read once per call, so a later setIconServerHost affects only later URLs.
    return "https://" + kq::services::iconServerHost() + "/icons/" + s;
}
