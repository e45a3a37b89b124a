#include "xlib/loginfo/fb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/sysinfo/network_info.h"
#include "xlib/loginfo/tlognetcard.h"

namespace {

TEST(FB, SpeedsInWords) {
    const struct {
        std::int64_t speed;
        const char* words;
    } cases[] = {
        {1000000000, "953.67 MB"},
        {100000000, "95.37 MB"},
        {10000000, "9.54 MB"},
        {2000, "1.95 KB"},
        {1024, "1024 bytes"},
        {1025, "1 KB"},
        {1152, "1.13 KB"},  // 1.125: half rounds away from zero
        {1126, "1.1 KB"},   // trailing zero dropped
        {0, " bytes"},
        {1, "1 bytes"},
        {1048576, "1024 KB"},
        {1073741824, "1024 MB"},
        {4294967295, "4 GB"},
        // Wider than 32 bits: 10 and 100 Gb/s links do not wrap.
        {4294967296, "4 GB"},
        {10000000000, "9.31 GB"},
        {100000000000, "93.13 GB"},
        // Linux reports -1 for a link without a speed.
        {-1, " bytes"},
        {std::numeric_limits<std::int64_t>::min(), " bytes"},
        {std::numeric_limits<std::int64_t>::max(), "8589934592 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(FB(c.speed), c.words) << c.speed;
}

TEST(NetCardStatus, OperatingStatusInWords) {
    EXPECT_EQ(tLogNetCard::StatusOf(0), "Not connected");
    EXPECT_EQ(tLogNetCard::StatusOf(5), "Connected");
    for (int other : {1, 2, 3, 4, 6, -1}) EXPECT_EQ(tLogNetCard::StatusOf(other), "Unknown");
    // The Linux states reach the words through the operating numbers.
    using kq::sysinfo::operStatusFromLinux;
    EXPECT_EQ(tLogNetCard::StatusOf(operStatusFromLinux("up", true)), "Connected");
    EXPECT_EQ(tLogNetCard::StatusOf(operStatusFromLinux("down", false)), "Not connected");
    EXPECT_EQ(tLogNetCard::StatusOf(operStatusFromLinux("dormant", true)), "Unknown");
}

TEST(NetCard, BestFlagFollowsTheBestInterfaceIndex) {
    kq::sysinfo::NetworkInfo network;
    network.adapters.resize(2);
    network.adapters[0].index = 7;
    network.adapters[1].index = 12;
    network.bestInterfaceIndex = 12;
    tLogNetCard first, second;
    first.fromAdapter(network.adapters[0], network);
    second.fromAdapter(network.adapters[1], network);
    EXPECT_FALSE(first.best);
    EXPECT_TRUE(second.best);

    // No default route (0) makes no adapter the best, not even one numbered 0.
    network.bestInterfaceIndex = 0;
    network.adapters[0].index = 0;
    first.fromAdapter(network.adapters[0], network);
    EXPECT_FALSE(first.best);
}

}  // namespace
