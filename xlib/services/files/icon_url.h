#pragma once

#include <string>

// The URL of an icon on the icon server: "https://" + icon server host + "/icons/" + s, with s
// taken as it comes (no escaping).
std::string xpi(const std::string& s);

namespace kq::services {

// Where icons come from. An empty host means there is no icon server: nothing is listed or
// downloaded, and icons come from the local cache and the built-in artwork. That is the default,
// so a program (or a test) that names no server never reaches out.
struct IconServerSettings {
    // "icons.example.net", or with a port "127.0.0.1:8443": the plain "/icons/" downloads go
    // to https://<host>/icons/..., and the cache folder is named after it.
    std::string host;
    // The icon server's file service, which lists the sets; empty: "https://" + the host's name
    // (its port dropped) + ":90/api".
    std::string serviceUri;
    // PEM file of the certificates that verify both; empty: the system's trusted roots.
    std::string caFile;
};

// The process's settings. Safe from any thread.
IconServerSettings iconServerSettings();
void setIconServerSettings(IconServerSettings settings);

// The host alone, as xpi uses it.
std::string iconServerHost();
void setIconServerHost(std::string host);

// The file-service URI in effect: the setting, else the one derived from the host; empty when
// there is no host.
std::string iconServiceUri();

}  // namespace kq::services
