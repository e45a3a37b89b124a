/*
 * Supplies a fixed machine description, so the log-info tests can write their expected lines and
 * JSON out exactly. Each call returns a new copy that a test may change freely.
 */
#pragma once

#include "platform/sysinfo/fixed_system_source.h"

// A machine with two adapters (the second holds the best route), three screens (the last
// primary one counts) and texts that need JSON escaping.
inline kq::sysinfo::SystemFacts sampleFacts() {
    using namespace kq::sysinfo;
    SystemFacts f;
    f.executablePath = "/opt/kq/kq3switch";
    f.hostName = "kqbox";
    f.userName = "anna";
    f.os = {kOsFamily, "Debian GNU/Linux", "", "12 (bookworm)", "", "6.1.0", "x86_64"};
    // The quote and backslash test escaping: the info lines drop the quotes but keep the
    // backslash, while the JSON keeps the vendor text as it is.
    f.dmi = {"ACME \"Pro\"", "Model\\X", "ACME", "Board 7"};

    NetAdapter eth;
    eth.name = "eth0";
    eth.index = 7;
    eth.mac = "02-FC-00-00-00-01";
    eth.mtu = 1500;
    eth.maxSpeed = 1000000000;
    eth.operState = "up";
    eth.operStatus = kOperOperational;
    eth.adminStatus = kAdminUp;
    eth.type = 1;
    eth.ipv4 = {{"192.0.2.10", "255.255.255.0"}, {"192.0.2.11", "255.255.255.0"}};
    eth.ipv6 = {{"fe80::1", 64, 0x20}};
    eth.gateways4 = {{"192.0.2.1", "0.0.0.0"}};

    NetAdapter wlan;
    wlan.name = "wlan0";
    wlan.alias = "upstairs, north";
    wlan.index = 12;
    wlan.mac = "02-FC-00-00-00-02";
    wlan.mtu = 1400;
    // -1 is the speed of a link that reports none, and it shows up as " bytes" in the card's
    // Speed.
    wlan.maxSpeed = -1;
    wlan.operState = "down";
    wlan.operStatus = kOperNonOperational;
    wlan.adminStatus = kAdminDown;
    wlan.ipv4 = {{"198.51.100.7", "255.255.255.128"}};

    f.network.adapters = {eth, wlan};
    // Index 12 makes wlan0 the best card even though it is down.
    f.network.bestInterfaceIndex = 12;
    f.network.deviceMac = eth.mac;  // wlan0 holds the cheaper route but is down
    f.network.dnsServers4 = {"192.0.2.53", "192.0.2.54"};
    f.network.dnsServers6 = {"2001:db8::53"};
    f.network.searchDomains = {"lab.example", "example"};

    f.screens = {{"left", true, 0, 0, 800, 600, 1.0},
                 {"middle", false, 800, 0, 1024, 768, 1.0},
                 {"right", true, 1824, 0, 1920, 1080, 1.25}};
    return f;
}
