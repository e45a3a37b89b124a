/*
 * Reads the machine's addresses through LiveSystemSource and turns the IPv4 ones into lists of
 * single addresses or whole /24 ranges. Each form without a NetworkInfo takes one fresh snapshot
 * per call and hands it to its twin, so one call to getips or GetAll works on a single, consistent
 * set of adapters.
 */
#include "xlib/loginfo/tnw.h"

#include "platform/sysinfo/live_system_source.h"

namespace {

kq::sysinfo::NetworkInfo machineNetwork() {
    return kq::sysinfo::LiveSystemSource().network();
}

}  // namespace

QString tnw::GetHostName() {
    return QString::fromStdString(kq::sysinfo::LiveSystemSource().hostName());
}

QStringList tnw::getips(bool adot0) {
    return getips(adot0, machineNetwork());
}

QStringList tnw::getips(bool adot0, const kq::sysinfo::NetworkInfo& network) {
    QStringList out;
    for (const std::string& address : kq::sysinfo::ipv4Addresses(network)) {
        if (address.empty() || address == "127.0.0.1" || address == "0.0.0.0") continue;
        const QString text = QString::fromStdString(address);
        out << (adot0 ? dot0(text) : text);
    }
    return out;
}

QStringList tnw::GetIPNew() {
    return GetIPNew(machineNetwork());
}

// Nothing is dropped here: empty and loopback entries pass through as they are.
QStringList tnw::GetIPNew(const kq::sysinfo::NetworkInfo& network) {
    QStringList out;
    for (const auto& adapter : network.adapters) {
        for (const auto& a : adapter.ipv4) out << QString::fromStdString(a.address);
        for (const auto& a : adapter.ipv6) out << QString::fromStdString(a.address);
    }
    return out;
}

bool tnw::IsRange(const QString& aip) {
    return aip.endsWith(QStringLiteral(".0"));
}

QString tnw::ChopLast(const QString& aip) {
    const auto dot = aip.lastIndexOf('.');
    return dot < 0 ? aip : aip.left(dot);
}

QString tnw::dot0(const QString& aip) {
    return ChopLast(aip) + QStringLiteral(".0");
}

QStringList tnw::GetRange(const QString& arange) {
    const QString prefix = ChopLast(arange) + '.';
    QStringList out;
    out.reserve(254);
    for (int n = 1; n <= 254; ++n) out << prefix + QString::number(n);
    return out;
}

void tnw::GetAll(bool adot0, QStringList& alist) {
    GetAll(adot0, alist, machineNetwork());
}

// Duplicates are not removed: with adot0, two addresses on the same /24 append its 254 addresses
// twice. Whatever alist held before stays in it.
void tnw::GetAll(bool adot0, QStringList& alist, const kq::sysinfo::NetworkInfo& network) {
    for (const QString& address : getips(adot0, network)) {
        if (IsRange(address))
            alist << GetRange(address);
        else
            alist << address;
    }
}
