#pragma once

#include <QString>
#include <QStringList>

#include "platform/sysinfo/network_info.h"

// Network-stack helpers. The forms without a NetworkInfo read the running machine's network
// facts (platform/sysinfo); the others work on the facts given, so they can be tested.
class tnw {
public:
    tnw() = delete;
    // The host name the network stack reports (gethostname), empty when it gives none.
    static QString GetHostName();

    // The machine's IPv4 addresses, adapter by adapter, without empty entries, "127.0.0.1" and
    // "0.0.0.0"; with adot0 each one's last number is replaced by 0 (dot0).
    static QStringList getips(bool adot0);
    static QStringList getips(bool adot0, const kq::sysinfo::NetworkInfo& network);
    // Every address of every adapter, IPv4 and IPv6 alike: adapter by adapter, its IPv4
    // addresses before its IPv6 ones.
    static QStringList GetIPNew();
    static QStringList GetIPNew(const kq::sysinfo::NetworkInfo& network);

    // The text ends in ".0": it names the /24 range of its first three numbers.
    static bool IsRange(const QString& aip);
    // The text before the last "." ("10.1.2.3" gives "10.1.2"); the whole text without one.
    static QString ChopLast(const QString& aip);
    // The address with its last number replaced by 0: ChopLast(aip) + ".0".
    static QString dot0(const QString& aip);
    // The 254 addresses ChopLast(arange) + ".1" to ".254".
    static QStringList GetRange(const QString& arange);
    // Appends to alist, for each address of getips(adot0), its whole range (GetRange) when it
    // ends in ".0", else the address itself.
    static void GetAll(bool adot0, QStringList& alist);
    static void GetAll(bool adot0, QStringList& alist, const kq::sysinfo::NetworkInfo& network);
};
