#include <gtest/gtest.h>

#include <string>

#include "platform/sysinfo/kq_version.h"

namespace kq::sysinfo {
namespace {

// The text and the numbers come from one source, so a version record can take either.
TEST(ProgramVersion, TextIsTheFourNumbersJoinedByDots) {
    const std::string joined = std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) +
                               "." + std::to_string(kVersionRelease) + "." +
                               std::to_string(kVersionBuild);
    EXPECT_EQ(kVersionText, joined);
    EXPECT_EQ(kBuildText, std::to_string(kVersionBuild));
}

}  // namespace
}  // namespace kq::sysinfo
