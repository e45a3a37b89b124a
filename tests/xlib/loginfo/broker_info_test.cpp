/*
 * Checks end to end that, once start-up has run against a fake broker, the first record is
 * "connected" and the second is a MASTER info text that describes the running machine. The helpers
 * below split the CRLF name=value text and its comma lists, and read the non-loopback IPv4
 * addresses through getifaddrs. Expected values therefore come from the operating system rather
 * than from the code under test. Start-up runs JSON layer, logging client, then facts with
 * transport. Shutdown runs in the opposite order, and the broker must report no protocol
 * violations.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <unistd.h>

#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "fakes/fake_log_broker.h"
#include "platform/sysinfo/kq_version.h"
#include "tests/xlib/loginfo/installed_facts.h"
#include "xlib/loginfo/log_info_startup.h"
#include "xlib/settings/xj_globals.h"
#include "zorv/client/tlogtest.h"
#include "zorv/transport/log_transport_startup.h"

using namespace std::chrono_literals;

namespace {

// name=value lines of an info text.
std::map<std::string, std::string> infoValues(const std::string& text) {
    std::map<std::string, std::string> values;
    std::size_t from = 0;
    while (from < text.size()) {
        auto end = text.find("\r\n", from);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(from, end - from);
        // Only the first '=' splits, so "b=x=y" gives b → "x=y". Lines without '=' are skipped,
        // and a repeated name keeps its last value.
        const auto eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
        // On the last line end equals text.size(), so from moves past the end and the loop stops;
        // a trailing CRLF adds no empty line.
        from = end + 2;
    }
    return values;
}

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    // Empty text gives no parts rather than one empty part, while "a,,b" gives "a", "", "b" and a
    // trailing comma gives a trailing empty part.
    while (!text.empty()) {
        const auto comma = text.find(',', from);
        // When no comma is left, comma is npos and the length overflows to a huge value, so substr
        // takes the rest of the text.
        parts.push_back(text.substr(from, comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return parts;
}

// This machine's IPv4 addresses without the loopback interface, read here on their own.
std::vector<std::string> machineIPv4() {
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // ifa_addr can be null for interfaces without an address, so it is tested before its
        // family; an interface with several IPv4 addresses yields one entry per address.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) out.emplace_back(text);
    }
    ::freeifaddrs(list);
    return out;
}

TEST(BrokerInfo, SecondRecordFromMasterDescribesThisMachine) {
    kq::fakes::FakeLogBroker broker;
    // The start-up's order: the JSON layer switches its tracing loggers off first, so the
    // facts written as JSON add no records of their own between "connected" and the info text.
    kq::settings::startJsonLayer();
    kq::log::startLoggingClient();
    installLogInfo(nullptr, kq::logtransport::startLogTransport());

    zorv().Init("127.0.0.1", "test", broker.port());
    // Waits up to five seconds for both records before reading them, so a slow connection does not
    // make the index reads below go out of range.
    ASSERT_TRUE(broker.waitForCount(2, 5s));
    const auto records = broker.records();
    EXPECT_EQ(records[0].messageText, "connected");
    const auto& info = records[1];
    EXPECT_EQ(info.logClass, "MASTER");
    EXPECT_EQ(info.service, "test");
    // rfind from position 0 checks only for the prefix, so the text must start with the "!n="
    // header.
    ASSERT_EQ(info.messageText.rfind("!n=", 0), 0u) << info.messageText;

    const auto values = infoValues(info.messageText);
    char host[HOST_NAME_MAX + 1] = {};
    // Passing one byte less than the buffer keeps the final zero, so the name is terminated even
    // if it is truncated.
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    // The /proc/self/exe link resolves to the full path of the running test binary, which is what
    // the exe line must hold.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();

    EXPECT_EQ(values.at("AppEXE"), QFileInfo(exe).fileName().toStdString());
    EXPECT_EQ(values.at("AppVer"),
              std::string(kq::sysinfo::kBuildText) + " - " + kq::sysinfo::kVersionText);
    EXPECT_EQ(values.at("exe"), exe.toStdString());
    EXPECT_EQ(values.at("DeviceHostName"), host);
    EXPECT_EQ(values.at("cpu"), host);
    EXPECT_EQ(values.at("DeviceUser"), user->pw_name);
    EXPECT_EQ(values.at("user"), user->pw_name);
    auto reported = split(values.at("DeviceIPs"));
    auto expected = machineIPv4();
    // The reported order is not compared, only the set, so both lists are sorted first.
    std::sort(reported.begin(), reported.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(reported, expected);

    kq::logtransport::stopLogTransport();
    removeLogInfo();
    kq::log::stopLoggingClient();
    kq::settings::stopJsonLayer();
    EXPECT_TRUE(broker.violations().empty());
}

}  // namespace
