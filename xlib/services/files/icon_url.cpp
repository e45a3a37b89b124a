/*
 * Keeps the process-wide icon server settings in one mutex-guarded slot and derives URLs from
 * them. Each getter copies the settings under the lock, so callers work on a snapshot, while the
 * setters replace either the whole record or just the host. iconServiceUri and xpi read that
 * snapshot when called, so a later setter affects only later answers.
 */
#include "xlib/services/files/icon_url.h"

#include <mutex>

#include "platform/text/no_destructor.h"

namespace kq::services {

namespace {

struct IconServerSlot {
    std::mutex mutex;
    IconServerSettings settings;
};

// Function-local static: it is built on the first call, and the language makes that first
// construction thread-safe.
IconServerSlot& slot() {
    static kq::NoDestructor<IconServerSlot> s;
    return *s;
}

// "host:port" -> "host"; "[::1]:8443" -> "[::1]".
std::string hostName(const std::string& host) {
    // A bracketed IPv6 literal keeps everything through ']' so its own colons are not taken for a
    // port; with no ']' the text comes back unchanged.
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        return close == std::string::npos ? host : host.substr(0, close + 1);
    }
    const auto colon = host.find(':');
    return colon == std::string::npos ? host : host.substr(0, colon);
}

}  // namespace

IconServerSettings iconServerSettings() {
    IconServerSlot& s = slot();
    std::lock_guard lock(s.mutex);
    return s.settings;
}

void setIconServerSettings(IconServerSettings settings) {
    IconServerSlot& s = slot();
    std::lock_guard lock(s.mutex);
    s.settings = std::move(settings);
}

std::string iconServerHost() {
    return iconServerSettings().host;
}

void setIconServerHost(std::string host) {
    IconServerSlot& s = slot();
    std::lock_guard lock(s.mutex);
    s.settings.host = std::move(host);
}

std::string iconServiceUri() {
    const IconServerSettings settings = iconServerSettings();
    if (settings.host.empty()) return {};
    if (!settings.serviceUri.empty()) return settings.serviceUri;
    return "https://" + hostName(settings.host) + ":90/api";
}

}  // namespace kq::services

std::string xpi(const std::string& s) {
    return "https://" + kq::services::iconServerHost() + "/icons/" + s;
}
