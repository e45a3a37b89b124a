/*
 * Flattens adapter lists into the machine's address lists, and turns Linux link text (operstate,
 * hardware address) into the Windows-style forms the header describes.
 */
#include "platform/sysinfo/network_info.h"

#include <cctype>

#include "platform/text/ascii_text.h"

namespace kq::sysinfo {

std::vector<std::string> ipv4Addresses(const NetworkInfo& network) {
    std::vector<std::string> list;
    for (const auto& adapter : network.adapters) {
        for (const auto& a : adapter.ipv4) list.push_back(a.address);
    }
    return list;
}

std::vector<std::string> macAddresses(const NetworkInfo& network) {
    std::vector<std::string> list;
    for (const auto& adapter : network.adapters) {
        if (!adapter.mac.empty()) list.push_back(adapter.mac);
    }
    return list;
}

// Checked in order: an "unknown" link without carrier, and any state not listed here, such as
// "testing", fall through to unreachable.
int operStatusFromLinux(const std::string& operState, bool carrier) {
    if (operState == "up") return kOperOperational;
    if (operState == "unknown" && carrier) return kOperOperational;
    if (operState == "dormant") return kOperConnecting;
    if (operState == "down" || operState == "lowerlayerdown" || operState == "notpresent") {
        return kOperNonOperational;
    }
    return kOperUnreachable;
}

std::string macTextFromLinux(const std::string& address) {
    // Six colon-separated hex pairs; InfiniBand and other long forms are not MACs.
    if (address.size() != 17) return {};
    std::string text;
    bool allZero = true;
    for (std::size_t i = 0; i < address.size(); ++i) {
        const char c = address[i];
        // Positions 2, 5, 8, 11 and 14 must be colons and become dashes. Every other position must
        // be a hex digit and is upper-cased, so "02:fc:00:00:00:01" gives "02-FC-00-00-00-01".
        if (i % 3 == 2) {
            if (c != ':') return {};
            text += '-';
        } else {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
            if (c != '0') allZero = false;
            text += kq::text::upperAscii(c);
        }
    }
    // A well-formed "00:00:00:00:00:00" still gives empty.
    return allZero ? std::string() : text;
}

}  // namespace kq::sysinfo
