/*
 * Tests the text parsers for CPU and memory information in the formats of /proc/cpuinfo and
 * /proc/meminfo.
 */
#include "platform/sysinfo/proc_info.h"

#include <gtest/gtest.h>

namespace kq::sysinfo {
namespace {

TEST(ProcInfo, CpuModelIsTheFirstModelName) {
    // Only the first "model name" line counts, so the second processor's "Other" is ignored.
    EXPECT_EQ(parseCpuModel("processor\t: 0\nvendor_id\t: GenuineIntel\n"
                            "model\t\t: 85\nmodel name\t: Intel(R) Xeon(R) Gold 6130\n\n"
                            "processor\t: 1\nmodel name\t: Other\n"),
              "Intel(R) Xeon(R) Gold 6130");
    // "model" alone is a number, not the name; ARM boards give no name at all.
    EXPECT_EQ(parseCpuModel("processor\t: 0\nmodel\t\t: 85\nBogoMIPS\t: 48.00\n"), "");
    EXPECT_EQ(parseCpuModel(""), "");
}

TEST(ProcInfo, MeminfoIsReadInKilobytes) {
    // kB values are multiplied by 1024, for example 16303116 kB × 1024 = 16,694,390,784 bytes.
    // Available memory is read from MemAvailable, not MemFree.
    const MemoryInfo memory = parseMeminfo(
        "MemTotal:       16303116 kB\nMemFree:         1234567 kB\n"
        "MemAvailable:   10485760 kB\nBuffers:          100 kB\n");
    EXPECT_EQ(memory.totalBytes, 16303116LL * 1024);
    EXPECT_EQ(memory.availableBytes, 10485760LL * 1024);

    // A total that is not a number gives 0, and a missing MemAvailable line also gives 0.
    const MemoryInfo missing = parseMeminfo("MemTotal: lots\n");
    EXPECT_EQ(missing.totalBytes, 0);
    EXPECT_EQ(missing.availableBytes, 0);
}

}  // namespace
}  // namespace kq::sysinfo
