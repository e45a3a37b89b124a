/*
 * Declares a Qt object whose facts are public fields, each also a Q_PROPERTY bound with MEMBER, so
 * the meta-object system reads and writes the field itself with no getter or setter. Numeric facts
 * are held as text and yes/no facts as bool. fromAdapter fills most fields from one adapter, using
 * StatusOf to turn the raw operating state into Status.
 */
#pragma once

#include <QString>
#include <string>

#include "platform/sysinfo/sysinfo_fwd.h"
#include "xlib/settings/tao.h"

// The facts of one network adapter, as the log broker receives them inside the system facts.
// Plain fields: the live facts fill them from the machine (fromAdapter), a reader from JSON.
class tLogNetCard : public TAO {
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(QString Alias MEMBER Alias)
    Q_PROPERTY(QString AdapterName MEMBER AdapterName)
    Q_PROPERTY(QString Address MEMBER Address)
    Q_PROPERTY(QString DNSSuffix MEMBER DNSSuffix)
    Q_PROPERTY(QString MaxSpeed MEMBER MaxSpeed)
    Q_PROPERTY(QString MTU MEMBER MTU)
    Q_PROPERTY(QString AdminStatus MEMBER AdminStatus)
    Q_PROPERTY(QString OperStatus MEMBER OperStatus)
    Q_PROPERTY(QString IntfIdx MEMBER IntfIdx)
    Q_PROPERTY(bool EnableDHCP MEMBER EnableDHCP)
    Q_PROPERTY(bool HaveWINS MEMBER HaveWINS)
    Q_PROPERTY(bool DNSEnabled MEMBER DNSEnabled)
    Q_PROPERTY(bool NETBIOSEnabled MEMBER NETBIOSEnabled)
    Q_PROPERTY(bool IPv4Enabled MEMBER IPv4Enabled)
    Q_PROPERTY(bool IPv6Enabled MEMBER IPv6Enabled)
    Q_PROPERTY(QString IPAddress MEMBER IPAddress)
    Q_PROPERTY(QString IPAddressMask MEMBER IPAddressMask)
    Q_PROPERTY(QString Gateway_IPAddress MEMBER Gateway_IPAddress)
    Q_PROPERTY(QString Gateway_IPAddressMask MEMBER Gateway_IPAddressMask)
    Q_PROPERTY(QString DHCP_IPAddress MEMBER DHCP_IPAddress)
    Q_PROPERTY(QString DHCP_IPAddressMask MEMBER DHCP_IPAddressMask)
    Q_PROPERTY(QString PrimaryWINS_IPAddress MEMBER PrimaryWINS_IPAddress)
    Q_PROPERTY(QString PrimaryWINS_IPAddressMask MEMBER PrimaryWINS_IPAddressMask)
    Q_PROPERTY(QString SecondaryWINS_IPAddress MEMBER SecondaryWINS_IPAddress)
    Q_PROPERTY(QString SecondaryWINS_IPAddressMask MEMBER SecondaryWINS_IPAddressMask)
    Q_PROPERTY(QString DNSServers MEMBER DNSServers)
    Q_PROPERTY(QString IPv6Address MEMBER IPv6Address)
    Q_PROPERTY(QString Gateway_IPv6 MEMBER Gateway_IPv6)
    Q_PROPERTY(QString DHCP_IPv6 MEMBER DHCP_IPv6)
    Q_PROPERTY(QString PrimaryWINS_IPv6 MEMBER PrimaryWINS_IPv6)
    Q_PROPERTY(QString DNSServers_IPv6 MEMBER DNSServers_IPv6)
    Q_PROPERTY(bool best MEMBER best)
    Q_PROPERTY(QString Status MEMBER Status)
    Q_PROPERTY(QString Speed MEMBER Speed)
    Q_PROPERTY(QString OSXDetail MEMBER OSXDetail)
    Q_PROPERTY(QString CardType MEMBER CardType)
    Q_PROPERTY(QString LinkQuality MEMBER LinkQuality)
    Q_PROPERTY(QString LinkRate MEMBER LinkRate)
    Q_PROPERTY(QString LowPowerMode MEMBER LowPowerMode)

public:
    // Leaves every text empty and every flag false until fromAdapter or a reader sets them.
    tLogNetCard() = default;

    // Fills every fact from one adapter of `network` (see network_info.h for the sources):
    // Status from the operating status, Speed = FB(MaxSpeed), best from the best interface.
    void fromAdapter(const kq::sysinfo::NetAdapter& adapter,
                     const kq::sysinfo::NetworkInfo& network);

    // "Not connected" for 0, "Connected" for 5, "Unknown" for anything else.
    static QString StatusOf(int operStatus);

    QString Name, Alias, AdapterName, Address, DNSSuffix;
    // These hold the adapter's numbers as decimal text, written by fromAdapter with
    // QString::number; OperStatus keeps the raw number that Status puts into words.
    QString MaxSpeed, MTU, AdminStatus, OperStatus, IntfIdx;
    // Of these four flags, fromAdapter sets only DNSEnabled; EnableDHCP, HaveWINS and
    // NETBIOSEnabled keep what they held, which is false on a new card.
    bool EnableDHCP = false, HaveWINS = false, DNSEnabled = false, NETBIOSEnabled = false;
    bool IPv4Enabled = false, IPv6Enabled = false;
    // These are comma texts from fromAdapter: the nth entry of IPAddress goes with the nth of
    // IPAddressMask, and the gateway pair lines up the same way.
    QString IPAddress, IPAddressMask, Gateway_IPAddress, Gateway_IPAddressMask;
    // fromAdapter does not assign the DHCP and WINS fields here, nor DHCP_IPv6 or PrimaryWINS_IPv6
    // below, so they stay empty unless a reader fills them.
    QString DHCP_IPAddress, DHCP_IPAddressMask;
    QString PrimaryWINS_IPAddress, PrimaryWINS_IPAddressMask;
    QString SecondaryWINS_IPAddress, SecondaryWINS_IPAddressMask;
    QString DNSServers, IPv6Address, Gateway_IPv6, DHCP_IPv6, PrimaryWINS_IPv6, DNSServers_IPv6;
    // fromAdapter makes this true only for the card whose adapter index equals the network's
    // nonzero best interface index.
    bool best = false;
    QString Status, Speed;
    // fromAdapter does not write these.
    QString OSXDetail, CardType, LinkQuality, LinkRate, LowPowerMode;
};
