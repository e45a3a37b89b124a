/*
 * Checks how the process-wide icon server settings shape icon addresses. With a host set, xpi
 * builds an https URL under /icons/ and keeps the path as given, spaces included. The service URI
 * is empty without a host, uses port 90 on the host, or uses serviceUri when that is set. Each
 * test resets the settings at its end.
 */
#include "xlib/services/files/icon_url.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(xpi, IconUrlOnTheIconServer) {
    EXPECT_EQ(kq::services::iconServerHost(), "");  // no icon server unless one is set
    kq::services::setIconServerHost("icons.test");
    EXPECT_EQ(xpi("txfstv/a b.svg"), "https://icons.test/icons/txfstv/a b.svg");
    // Resetting keeps the shared host from reaching later tests.
    kq::services::setIconServerSettings({});
}

TEST(xpi, TheServiceUriFollowsTheHostUnlessSet) {
    struct Case {
        kq::services::IconServerSettings settings;
        std::string uri;
    };
    const Case cases[] = {
        {{}, ""},
        {{.serviceUri = "https://files.test:91/api"}, ""},  // no host, no server
        {{.host = "icons.test"}, "https://icons.test:90/api"},
        {{.host = "127.0.0.1:8443"}, "https://127.0.0.1:90/api"},
        {{.host = "[::1]:8443"}, "https://[::1]:90/api"},
        {{.host = "icons.test", .serviceUri = "https://files.test:91/api"},
         "https://files.test:91/api"},
    };
    for (const Case& c : cases) {
        kq::services::setIconServerSettings(c.settings);
        EXPECT_EQ(kq::services::iconServiceUri(), c.uri) << c.settings.host;
    }
    kq::services::setIconServerSettings({});
}

}  // namespace
