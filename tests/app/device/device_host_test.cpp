// The device host as the settings take it: what goes into the device's URL must be a host and
// nothing more; everything else is refused with the reason the settings window shows.
#include "app/device/device_host.h"

#include <gtest/gtest.h>

#include <QString>
#include <ostream>

namespace {

// One row of the table: the text typed in, the host that checkDeviceHost keeps and the reason it
// gives. In every row exactly one of host and reason is non-empty: taken rows carry an empty
// reason, refused rows an empty host.
struct HostCase {
    const char* name;
    // UTF-16 text, so rows can hold control characters, U+00AD and U+202E directly; the test turns
    // it into a QString with QString::fromUtf16.
    const char16_t* text;
    const char* host;    // what is kept; empty when refused
    const char* reason;  // the reason, in full; empty when taken
};

const HostCase kHosts[] = {
    // Taken.
    {"Ipv4", u"127.0.0.1", "127.0.0.1", ""},
    {"Ipv4Highest", u"255.255.255.255", "255.255.255.255", ""},
    {"Name", u"kqz-1.lan", "kqz-1.lan", ""},
    {"SingleLabel", u"localhost", "localhost", ""},
    {"NameEndingInADot", u"switch.example.net.", "switch.example.net.", ""},
    {"BracketedIpv6", u"[::1]", "[::1]", ""},
    {"BracketedFullIpv6", u"[fe80:0:0:0:0:0:0:1]", "[fe80:0:0:0:0:0:0:1]", ""},
    {"BareIpv6IsBracketed", u"::1", "[::1]", ""},
    {"BareIpv6WithIpv4Tail", u"::ffff:10.0.0.9", "[::ffff:10.0.0.9]", ""},
    // What a URL holds besides a host.
    {"Empty", u"", "", "empty"},
    {"LeadingBlank", u" 127.0.0.1", "", "not a host: it holds a blank"},
    {"TrailingBlank", u"127.0.0.1 ", "", "not a host: it holds a blank"},
    {"Tab", u"127.0.0.1\t", "", "not a host: it holds a control character (U+0009)"},
    {"LineFeed", u"kqz\n", "", "not a host: it holds a control character (U+000A)"},
    {"Delete", u"kqz\x7f", "", "not a host: it holds a control character (U+007F)"},
    {"LastC0", u"kqz\x1f", "", "not a host: it holds a control character (U+001F)"},
    {"FirstC1", u"kqz\u0080", "", "not a host: it holds a control character (U+0080)"},
    {"LastC1", u"kqz\u009f", "", "not a host: it holds a control character (U+009F)"},
    {"SoftHyphen", u"kqz\u00ad", "", "not a host name: it holds U+00AD"},
    {"NoBreakSpace", u"kqz\u00a0lan", "", "not a host: it holds a blank"},
    {"Scheme", u"http://127.0.0.1", "", "not a host: it holds a scheme (\"http://\")"},
    {"UserPart", u"admin@127.0.0.1", "", "not a host: it holds a user part (\"admin@\")"},
    {"Path", u"127.0.0.1/x#", "", "not a host: it holds a path (\"/x#\")"},
    {"Query", u"127.0.0.1?a=1", "", "not a host: it holds a query (\"?a=1\")"},
    {"Fragment", u"127.0.0.1#top", "", "not a host: it holds a fragment (\"#top\")"},
    {"Port", u"127.0.0.1:4747", "",
     "not a host: it holds a port (\":4747\"); the port has a setting of its own"},
    {"PortOfABracketedIpv6", u"[::1]:4747", "",
     "not a host: it holds a port (\":4747\"); the port has a setting of its own"},
    {"EmptyPort", u"kqz:", "", "not a host name: it holds \":\""},
    // Addresses and names that are none.
    {"Ipv4OutOfRange", u"127.0.0.256", "",
     "not an IPv4 address (four numbers 0..255, no leading zeros)"},
    {"Ipv4ThreeParts", u"127.0.1", "",
     "not an IPv4 address (four numbers 0..255, no leading zeros)"},
    {"Ipv4LeadingZero", u"010.0.0.1", "",
     "not an IPv4 address (four numbers 0..255, no leading zeros)"},
    {"BareNotIpv6", u"::g", "", "not an IPv6 address"},
    {"BracketedNotIpv6", u"[127.0.0.1]", "", "not an IPv6 address in brackets"},
    {"BracketNotClosed", u"[::1", "", "not an IPv6 address in brackets: no \"]\""},
    {"AfterTheBracket", u"[::1]x", "", "not an IPv6 address in brackets: \"x\" follows the \"]\""},
    {"Underscore", u"kqz_1", "", "not a host name: it holds \"_\""},
    {"RightToLeftOverride", u"kqz\u202e1", "", "not a host name: it holds U+202E"},
    {"EmptyPart", u"kqz..lan", "", "not a host name: it has an empty part"},
    {"LeadingDot", u".lan", "", "not a host name: it has an empty part"},
    {"HyphenAtAnEnd", u"-kqz.lan", "", "not a host name: a part begins or ends with \"-\""},
    {"PartTooLong", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.lan", "",
     "not a host name: a part is longer than 63 characters"},
};

// Parameterised fixture; each HostCase in kHosts becomes one test.
class DeviceHosts : public ::testing::TestWithParam<HostCase> {};

// Both fields are compared, so a refusal must leave host empty and a taken host must leave problem
// empty.
TEST_P(DeviceHosts, TakesAHostAndRefusesAnythingMore) {
    const HostCase& c = GetParam();
    const kq::device::DeviceHost checked = kq::device::checkDeviceHost(QString::fromUtf16(c.text));
    EXPECT_EQ(checked.host, QString::fromUtf8(c.host));
    EXPECT_EQ(checked.problem, QString::fromUtf8(c.reason));
}

// Every label is nine letters, so only the total length is at stake here. Adding "abcdefghi." 26
// times stops at exactly 260 characters, which is refused. left(253) is 25 whole labels (250
// characters) plus "abc"; it is taken, which shows 253 itself is still allowed.
TEST(DeviceHost, ANameOfMoreThan253CharactersIsRefused) {
    QString name;
    while (name.size() < 260) name += QStringLiteral("abcdefghi.");
    EXPECT_EQ(kq::device::checkDeviceHost(name).problem,
              "longer than a host name can be (253 characters)");
    EXPECT_TRUE(kq::device::checkDeviceHost(name.left(253)).problem.isEmpty());
}

// gtest finds this printer through argument-dependent lookup, because it sits in the same
// namespace as HostCase. Failure messages then show the row's name instead of the struct's bytes.
void PrintTo(const HostCase& c, std::ostream* out) {
    *out << c.name;
}

// Each test is named after its row. gtest needs these names to be unique and made of letters,
// digits and underscores, which every name in kHosts is.
INSTANTIATE_TEST_SUITE_P(Table, DeviceHosts, ::testing::ValuesIn(kHosts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
