/*
 * Checks the info text and JSON built from fixed facts. The cases cover the header and fact lines,
 * the no-info mode, developer-machine detection, the JSON shape with its net cards, reading JSON
 * back in read mode, empty network and screen edge cases, gathering retried after a failure, and
 * NewInfo through the master logger. Before each test the fixture registers the info classes and
 * wraps a new sampleFacts copy in a source. After each test it takes the installed facts out
 * again, so every test starts from a new facts object. FlakySource wraps the fixed facts to make
 * the host name lookup throw on demand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/reflection/class_registry.h"
#include "platform/sysinfo/kq_version.h"
#include "tests/xlib/loginfo/fixed_facts.h"
#include "tests/xlib/loginfo/installed_facts.h"
#include "tests/zorv/client/capture_sink.h"
#include "tests/zorv/client/only_transport.h"
#include "xlib/loginfo/log_info_startup.h"
#include "xlib/loginfo/tloginfo.h"
#include "xlib/settings/xj.h"
#include "zorv/client/log_environment_calls.h"
#include "zorv/client/tlogcfg.h"
#include "zorv/client/tlogtest.h"
#include "zorv/client/zorvlog.h"

namespace {

using nlohmann::ordered_json;

// The expected fact lines for sampleFacts, in emitted order. Unset facts give empty values,
// DeviceIPs spans both adapters including the down one, DeviceMAC follows deviceMac, and
// DeviceOSVersion joins its parts with " - " even around an empty one. The screen values come from
// the last primary screen.
const std::vector<std::string> kSampleLines = {
    "AppEXE=kq3switch",
    "AppName=kq3switch",
    std::string("AppVer=") + kq::sysinfo::kBuildText + " - " + kq::sysinfo::kVersionText,
    "Custom1=",
    "Custom2=",
    "DeviceBattery=",
    "DeviceCPU=",
    "DeviceHeight=1080",
    "DeviceHostName=kqbox",
    "DeviceID=",
    "DeviceIP=192.0.2.10",
    "DeviceIPs=192.0.2.10,192.0.2.11,198.51.100.7",
    "DeviceMAC=02-FC-00-00-00-01",
    "DeviceMemory=0",
    "DeviceMemoryFree=0",
    "DeviceModel=Model\\X - Board 7",
    "DeviceName=kqbox",
    "DeviceOS=Linux",
    "DeviceOSVersion=Debian GNU/Linux -  - 12 (bookworm)",
    "DeviceScale=1.25",
    "DeviceScreenCount=3",
    "DeviceScreenSize=1920x1080",
    "DeviceUser=anna",
    "DeviceVendor=ACME Pro",
    "DeviceWidth=1920",
    "DevPlatform=FMX",
};

class InfoText : public ::testing::Test {
protected:
    void SetUp() override {
        // Registers the info classes with the shared class registry before each test, ahead of any
        // facts object being created.
        kq::loginfo::registerInfoClasses(kq::refl::classRegistry());
        // A new source each time, so changes a test makes to source->facts do not carry into the
        // next test.
        source = std::make_shared<kq::sysinfo::FixedSystemSource>(sampleFacts());
    }
    // Takes the facts out of the logging environment and stops them, so the next installLogInfo
    // starts without them.
    void TearDown() override { removeLogInfo(); }

    std::shared_ptr<kq::sysinfo::FixedSystemSource> source;
};

TEST_F(InfoText, HeaderLinesThenOneLinePerFactInFileOrderWithCrLf) {
    installLogInfo(source);
    // Four header lines come first: "!n=host (user)", cpu, user and exe. Then one line per fact
    // follows, and every line, the last included, ends in CRLF.
    std::string expected = "!n=kqbox (anna)\r\ncpu=kqbox\r\nuser=anna\r\nexe=/opt/kq/kq3switch\r\n";
    for (const auto& line : kSampleLines) expected += line + "\r\n";
    auto& logger = zorvCFG("InfoTextFixed");
    EXPECT_EQ(logger.getInfoStr(), expected);
    // getcpu gives the host name upper-cased, so "kqbox" becomes "KQBOX".
    EXPECT_EQ(logger.getcpu(), "KQBOX");

    const auto facts = kq::loginfo::logInfo();
    ASSERT_TRUE(facts);
    EXPECT_TRUE(facts->gotinfo());
    EXPECT_EQ(facts->ParseError(), "");
    // SL holds only the fact lines, without the four header lines.
    EXPECT_EQ(facts->SL(), kSampleLines);
}

TEST_F(InfoText, NoInfoKeepsOnlyTheHeaderAndGathersNothing) {
    installLogInfo(source);
    auto& logger = zorvCFG("InfoTextBare");
    // With no-info set before the text is built, only the header is produced and the facts are
    // never gathered, so gotinfo stays false.
    logger.setNoInfo(true);
    EXPECT_EQ(logger.getInfoStr(),
              "!n=kqbox (anna)\r\ncpu=kqbox\r\nuser=anna\r\nexe=/opt/kq/kq3switch\r\n");
    EXPECT_FALSE(kq::loginfo::logInfo()->gotinfo());
}

// The developer-machine test matches the device name or, through the facts, DeviceIP.
TEST_F(InfoText, DeveloperMachineByNameOrByFirstAddress) {
    const auto& dev = zorvCFG("InfoTextDev").Dev();
    ASSERT_EQ(dev.size(), 3u);
    // The first case matches by host name only, the second by first address only, and the third
    // matches neither.
    const struct {
        std::string host;
        std::string firstAddress;
        bool isDev;
    } cases[] = {
        {dev[0], "192.0.2.10", true},
        {"kqbox", dev[2], true},
        {"kqbox", "192.0.2.10", false},
    };
    for (const auto& c : cases) {
        source->facts.hostName = c.host;
        // eth0's first IPv4 address is what becomes DeviceIP, so this is the address the developer
        // check sees.
        source->facts.network.adapters[0].ipv4[0].address = c.firstAddress;
        installLogInfo(source);  // a fresh facts object: the first gathering counts
        EXPECT_EQ(zorvCFG("InfoTextDev").getisdev(), c.isDev) << c.host << " " << c.firstAddress;
    }
}

TEST_F(InfoText, JsonHoldsEveryFactAndTheAdapters) {
    auto info = tLogInfo::createAndGet(source);
    info->GetInfo();
    ASSERT_EQ(info->ParseError(), "");
    const auto doc = ordered_json::parse(info->json());
    // 27 is the 26 fact lines plus the NetCards array.
    ASSERT_EQ(doc.size(), 27u);
    std::vector<std::string> names;
    for (const auto& [name, value] : doc.items()) names.push_back(name);
    EXPECT_EQ(names.front(), "AppEXE");
    EXPECT_EQ(names[names.size() - 2], "DevPlatform");
    EXPECT_EQ(names.back(), "NetCards");
    // Plain facts keep their JSON type, so DeviceHeight is the number 1080, while card fields such
    // as IntfIdx and MTU are strings.
    EXPECT_EQ(doc["DeviceHeight"], 1080);
    EXPECT_EQ(doc["DeviceVendor"], "ACME \"Pro\"");  // quotes go only from the lines

    const auto& cards = doc["NetCards"];
    ASSERT_TRUE(cards.is_array());
    ASSERT_EQ(cards.size(), 2u);
    for (const auto& card : cards) {
        EXPECT_EQ(card.size(), 41u);  // TAO's AOG and the 40 adapter facts
        EXPECT_TRUE(card.contains("AOG"));
    }
    const auto& eth = cards[0];
    EXPECT_EQ(eth["Name"], "eth0");
    EXPECT_EQ(eth["AdapterName"], "eth0");
    EXPECT_EQ(eth["Address"], "02-FC-00-00-00-01");
    EXPECT_EQ(eth["IntfIdx"], "7");
    EXPECT_EQ(eth["MTU"], "1500");
    EXPECT_EQ(eth["MaxSpeed"], "1000000000");
    // 1000000000 / 1048576 = 953.674…, rounded to two places gives "953.67 MB".
    EXPECT_EQ(eth["Speed"], "953.67 MB");
    EXPECT_EQ(eth["Status"], "Connected");
    // OperStatus 5 is the operating number that reads as "Connected".
    EXPECT_EQ(eth["OperStatus"], "5");
    EXPECT_EQ(eth["AdminStatus"], "1");
    // Several addresses are joined with commas, and their masks follow in the same order.
    EXPECT_EQ(eth["IPAddress"], "192.0.2.10,192.0.2.11");
    EXPECT_EQ(eth["IPAddressMask"], "255.255.255.0,255.255.255.0");
    EXPECT_EQ(eth["Gateway_IPAddress"], "192.0.2.1");
    EXPECT_EQ(eth["IPv6Address"], "fe80::1");
    EXPECT_EQ(eth["DNSServers"], "192.0.2.53,192.0.2.54");
    EXPECT_EQ(eth["DNSServers_IPv6"], "2001:db8::53");
    // Only the first search domain, lab.example, becomes the card's DNSSuffix.
    EXPECT_EQ(eth["DNSSuffix"], "lab.example");
    EXPECT_EQ(eth["IPv4Enabled"], true);
    EXPECT_EQ(eth["IPv6Enabled"], true);
    EXPECT_EQ(eth["DNSEnabled"], true);
    EXPECT_EQ(eth["EnableDHCP"], false);
    // eth0 holds the device MAC, but best follows bestInterfaceIndex 12 alone.
    EXPECT_EQ(eth["best"], false);

    const auto& wlan = cards[1];
    // The comma inside the alias survives, because the card JSON does not split it.
    EXPECT_EQ(wlan["Alias"], "upstairs, north");
    EXPECT_EQ(wlan["Status"], "Not connected");
    EXPECT_EQ(wlan["MaxSpeed"], "-1");
    EXPECT_EQ(wlan["Speed"], " bytes");
    // wlan0 has no IPv6 address in the facts, unlike eth0, and IPv6Enabled comes out false.
    EXPECT_EQ(wlan["IPv6Enabled"], false);
    EXPECT_EQ(wlan["best"], true);
}

TEST_F(InfoText, ReadModeGivesBackAnotherMachinesFacts) {
    auto live = tLogInfo::createAndGet(source);
    live->GetInfo();
    ASSERT_EQ(live->ParseError(), "");

    // A default-constructed tLogInfo starts in read mode, while one from createAndGet does not.
    tLogInfo read;
    EXPECT_TRUE(read.ReadMode());
    EXPECT_FALSE(live->ReadMode());
    std::string error;
    // Fills the read-mode object from the live JSON and puts any failure text into error.
    ASSERT_TRUE(xjtoObject(live->json(), &read, true, &error)) << error;
    // Writing the read object back gives exactly the JSON it came from, net cards included.
    EXPECT_EQ(xj(&read, true), live->json());
    EXPECT_EQ(read.DeviceHostName(), "kqbox");
    EXPECT_EQ(read.DeviceVendor(), "ACME \"Pro\"");
    ASSERT_EQ(read.GetNetCards()->count(), 2);
    EXPECT_EQ(read.GetNetCards()->at(1)->Name, "wlan0");
    EXPECT_TRUE(read.GetNetCards()->at(1)->best);

    // Its lines are those of the machine it was read from, not of this one.
    read.GetInfo();
    EXPECT_EQ(read.SL(), kSampleLines);
}

TEST_F(InfoText, MachineWithoutAddressesShowsTheFailedFirstEntry) {
    // Clears all adapters, addresses and DNS data, leaving the machine with no network at all.
    source->facts.network = {};
    auto info = tLogInfo::createAndGet(source);
    info->GetInfo();
    EXPECT_EQ(info->DeviceIPs(), "");
    // With no adapters, DeviceIPs stays empty, but DeviceIP and DeviceMAC take kNoFirstEntry
    // instead.
    EXPECT_EQ(info->DeviceIP(), tLogInfo::kNoFirstEntry);
    EXPECT_EQ(info->DeviceMAC(), tLogInfo::kNoFirstEntry);
    EXPECT_EQ(info->GetNetCards()->count(), 0);
}

TEST_F(InfoText, NoScreensIsAZeroDisplay) {
    // The single screen is not primary, so it counts toward DeviceScreenCount while width, size
    // and scale read as zero.
    source->facts.screens = {{"only", false, 0, 0, 640, 480, 2.0}};
    auto info = tLogInfo::createAndGet(source);
    info->GetInfo();
    EXPECT_EQ(info->DeviceScreenCount(), 1);
    EXPECT_EQ(info->DeviceWidth(), 0);
    EXPECT_EQ(info->DeviceScreenSize(), "0x0");
    EXPECT_EQ(info->DeviceScale(), "0");
}

// Throws from the host name while `fail` is set; otherwise answers the fixed facts.
class FlakySource final : public kq::sysinfo::SystemSource {
public:
    explicit FlakySource(kq::sysinfo::SystemFacts f) : fixed(std::move(f)) {}
    std::string executablePath() const override { return fixed.executablePath(); }
    std::string hostName() const override {
        // The exception text is what ParseError later holds and what NewInfo logs as an error.
        if (fail) throw std::runtime_error("no host name");
        return fixed.hostName();
    }
    std::string userName() const override { return fixed.userName(); }
    kq::sysinfo::OsInfo os() const override { return fixed.os(); }
    kq::sysinfo::DmiInfo dmi() const override { return fixed.dmi(); }
    kq::sysinfo::NetworkInfo network() const override { return fixed.network(); }
    kq::sysinfo::CpuInfo cpu() const override { return fixed.cpu(); }
    kq::sysinfo::MemoryInfo memory() const override { return fixed.memory(); }
    std::vector<kq::sysinfo::ScreenInfo> screens() const override { return fixed.screens(); }

    // Public, so tests can change the facts between gatherings.
    kq::sysinfo::FixedSystemSource fixed;
    bool fail = false;
};

TEST_F(InfoText, GetInfoIfGathersOnceButRetriesAfterAFailure) {
    auto flaky = std::make_shared<FlakySource>(sampleFacts());
    auto info = tLogInfo::createAndGet(flaky);

    // A failure on the first gathering leaves gotinfo false and keeps the exception message as
    // ParseError.
    flaky->fail = true;
    info->GetInfoIf();
    EXPECT_FALSE(info->gotinfo());
    EXPECT_EQ(info->ParseError(), "no host name");

    flaky->fail = false;
    // Because the earlier attempt failed, GetInfoIf gathers again and now succeeds, clearing
    // ParseError.
    info->GetInfoIf();
    EXPECT_TRUE(info->gotinfo());
    EXPECT_EQ(info->ParseError(), "");
    const std::string first = info->json();

    flaky->fixed.facts.hostName = "renamed";
    // After a success GetInfoIf does not gather again, so the rename is not seen until GetInfo
    // forces a new gathering.
    info->GetInfoIf();
    EXPECT_EQ(info->json(), first);
    info->GetInfo();
    EXPECT_NE(info->json(), first);
}

// NewInfo through the master logger: the refreshed facts' JSON as one normal line, the
// refresh failure as an error line, nothing once the facts are out of the environment.
TEST_F(InfoText, NewInfoSendsTheRefreshedFactsJson) {
    auto sink = std::make_shared<CaptureSink>();
    // Info level and an enabled config are set so that the normal line carrying the JSON reaches
    // the sink.
    zorvLog::SetLogLevel(TxLogLevel::Info);
    kq::log::logConfig().setEnabled(true);

    // The JSON layer's own loggers may trace the refresh: only the master's lines count here.
    const auto masterRecords = [&] {
        std::vector<kq::log::LogRecord> mine;
        for (const auto& r : sink->records())
            if (r.logClass == "MASTER") mine.push_back(r);
        return mine;
    };
    auto flaky = std::make_shared<FlakySource>(sampleFacts());
    // The sink serves as the transport, so every line the logger sends is captured there.
    installLogInfo(flaky, sink);
    flaky->fail = true;  // never gathered yet
    zorv().NewInfo();
    auto records = masterRecords();
    ASSERT_EQ(records.size(), 1u);
    // The failed refresh goes out as one Error-level line with the exception text.
    EXPECT_EQ(records[0].text, "no host name");
    EXPECT_EQ(records[0].level, static_cast<int>(TxLogLevel::Error));

    sink->clear();
    flaky->fail = false;
    zorv().NewInfo();
    records = masterRecords();
    ASSERT_EQ(records.size(), 1u);
    // The line text is the JSON of the facts just gathered, the same as the installed facts'
    // json().
    EXPECT_EQ(records[0].text, kq::loginfo::logInfo()->json());
    EXPECT_EQ(ordered_json::parse(records[0].text).at("DeviceHostName"), "kqbox");

    // A refresh, not the kept facts: a renamed machine shows its new name.
    flaky->fixed.facts.hostName = "renamed";
    zorv().NewInfo();
    records = masterRecords();
    // The sink was not cleared, so the new line is the second one.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(ordered_json::parse(records[1].text).at("DeviceHostName"), "renamed");

    // A refresh failing after a success must not pass the stale JSON off as fresh.
    flaky->fail = true;
    zorv().NewInfo();
    records = masterRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].text, "no host name");
    EXPECT_EQ(records[2].level, static_cast<int>(TxLogLevel::Error));

    removeLogInfo();
    installOnlyTransport(sink);
    // With only a transport installed there are no facts to refresh, so no JSON is available.
    EXPECT_EQ(kq::log::refreshedLogFactsJson(), std::nullopt);
    sink->clear();
    zorv().NewInfo();
    EXPECT_TRUE(masterRecords().empty());
    // Resets the environment to empty, dropping the capture sink as transport.
    kq::log::installLogEnvironment({});
}

}  // namespace
