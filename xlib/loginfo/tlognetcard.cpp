/*
 * Copies one adapter's facts from a platform network snapshot into the text and flag fields of a
 * tLogNetCard. Lists of addresses, masks, gateways and DNS servers each become one text through
 * CommaText, and numbers become decimal text. The DNS servers, search domain and best interface
 * come from the NetworkInfo, so every card filled from one snapshot shares them.
 */
#include "xlib/loginfo/tlognetcard.h"

#include <vector>

#include "platform/sysinfo/network_info.h"
#include "xlib/loginfo/fb.h"
#include "zorv/client/comma_text.h"

namespace {

// Converts through QString::fromStdString, which reads the bytes as UTF-8.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

QString joined(const std::vector<std::string>& entries) {
    return q(kq::log::CommaText(entries));
}

// Builds one entry per item, in the items' order, taken by `field`, so two calls over the same
// list line up entry by entry.
template <class Item, class Field>
QString joinedField(const std::vector<Item>& items, Field field) {
    std::vector<std::string> entries;
    entries.reserve(items.size());
    for (const Item& item : items) entries.push_back(field(item));
    return joined(entries);
}

}  // namespace

// Only the two named operating states map to words; any other value, including a negative one,
// gives "Unknown".
QString tLogNetCard::StatusOf(int operStatus) {
    if (operStatus == kq::sysinfo::kOperNonOperational) return QStringLiteral("Not connected");
    if (operStatus == kq::sysinfo::kOperOperational) return QStringLiteral("Connected");
    return QStringLiteral("Unknown");
}

void tLogNetCard::fromAdapter(const kq::sysinfo::NetAdapter& adapter,
                              const kq::sysinfo::NetworkInfo& network) {
    using kq::sysinfo::Ipv4Address;
    using kq::sysinfo::Ipv6Address;
    Name = AdapterName = q(adapter.name);
    Alias = q(adapter.alias);
    Address = q(adapter.mac);
    // Linux has no per-adapter suffix; the first search domain is the machine's own.
    DNSSuffix = network.searchDomains.empty() ? QString() : q(network.searchDomains.front());
    MaxSpeed = QString::number(adapter.maxSpeed);
    MTU = QString::number(adapter.mtu);
    AdminStatus = QString::number(adapter.adminStatus);
    OperStatus = QString::number(adapter.operStatus);
    IntfIdx = QString::number(adapter.index);

    // These are set from address counts alone: an adapter with one IPv4 address and no IPv6
    // address gets IPv4Enabled true and IPv6Enabled false.
    IPv4Enabled = !adapter.ipv4.empty();
    IPv6Enabled = !adapter.ipv6.empty();
    DNSEnabled = !network.dnsServers4.empty() || !network.dnsServers6.empty();

    IPAddress = joinedField(adapter.ipv4, [](const Ipv4Address& a) { return a.address; });
    IPAddressMask = joinedField(adapter.ipv4, [](const Ipv4Address& a) { return a.mask; });
    Gateway_IPAddress =
        joinedField(adapter.gateways4, [](const Ipv4Address& a) { return a.address; });
    Gateway_IPAddressMask =
        joinedField(adapter.gateways4, [](const Ipv4Address& a) { return a.mask; });
    IPv6Address = joinedField(adapter.ipv6, [](const Ipv6Address& a) { return a.address; });
    Gateway_IPv6 = joined(adapter.gateways6);
    DNSServers = joined(network.dnsServers4);
    DNSServers_IPv6 = joined(network.dnsServers6);

    // 0 means no default route, never an adapter.
    best = network.bestInterfaceIndex != 0 && adapter.index == network.bestInterfaceIndex;
    Status = StatusOf(adapter.operStatus);
    Speed = q(FB(adapter.maxSpeed));
}
