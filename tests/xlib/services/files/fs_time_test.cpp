// Times of records and files, exact to the millisecond, under more than one time zone.
#include "xlib/services/files/fs_time.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <optional>
#include <string>
#include <vector>

#include "fakes/temp_folder.h"

using namespace kq::services;

namespace {

// Runs the test body under the TZ setting given, and restores the process's own afterwards.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        if (const char* old = ::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

// POSIX zone texts need no zone database: UTC, Central Europe with its summer time, and India
// (half an hour off the hour, no summer time).
const char* const kZones[] = {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "IST-5:30"};

// 2024-05-01 10:20:30.123 UTC, as Unix milliseconds, and its wall-clock time in each zone.
constexpr std::int64_t kMoment = 1714558830123;
const char* const kWallClock[] = {"2024-05-01T10:20:30.123", "2024-05-01T12:20:30.123",
                                  "2024-05-01T15:50:30.123"};

TEST(FsTime, DayMillisecondsRoundTripExactly) {
    struct Case {
        std::int64_t ms;
        std::string iso;
    };
    const std::vector<Case> cases = {
        {0, "1899-12-30T00:00:00.000"},
        {1, "1899-12-30T00:00:00.001"},
        {kMsPerDay - 1, "1899-12-30T23:59:59.999"},
        {(45413 * kMsPerDay) + 37'230'123, "2024-05-01T10:20:30.123"},
        {(73050 * kMsPerDay) + kMsPerDay - 1, "2099-12-31T23:59:59.999"},
        {-kMsPerDay * 3 / 4, "1899-12-29T06:00:00.000"},  // day -1.25
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iso);
        const TDateTime t = fromDayMs(c.ms);
        EXPECT_EQ(dayMs(t), c.ms);
        EXPECT_EQ(isoText(t), c.iso);
        const auto parsed = parseIsoText(c.iso);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(dayMs(*parsed), c.ms);
    }
    EXPECT_EQ(fromDayMs(-kMsPerDay * 3 / 4).days, -1.25);
    EXPECT_EQ(regionalText(fromDayMs(1)), "1899-12-30 00:00:00.001");
    // Every millisecond of a day survives the trip through a day number.
    const std::int64_t base = 45413 * kMsPerDay;
    for (std::int64_t ms = 0; ms < kMsPerDay; ms += 997) {
        ASSERT_EQ(dayMs(fromDayMs(base + ms)), base + ms);
    }
}

TEST(FsTime, TextsWithAndWithoutZoneUnderEachZone) {
    for (std::size_t z = 0; z < std::size(kZones); ++z) {
        SCOPED_TRACE(kZones[z]);
        ZoneScope zone(kZones[z]);
        struct Case {
            std::string text;
            std::optional<std::string> local;  // nothing: not a date-time
        };
        const std::vector<Case> cases = {
            // Without a zone the text is wall-clock time already, whatever the zone.
            {"2024-05-01T10:20:30.123", "2024-05-01T10:20:30.123"},
            {"2024-05-01 10:20:30", "2024-05-01T10:20:30.000"},
            {"2024-05-01T10:20:30.1239999", "2024-05-01T10:20:30.123"},
            {"2024-05-01T10:20:30.5", "2024-05-01T10:20:30.500"},
            {"2024-05-01T10:20", "2024-05-01T10:20:00.000"},
            {"2024-05-01", "2024-05-01T00:00:00.000"},
            // With a zone it names a moment: the same one four ways.
            {"2024-05-01T10:20:30.123Z", kWallClock[z]},
            {"2024-05-01T12:20:30.123+02:00", kWallClock[z]},
            {"2024-05-01T05:20:30.123-0500", kWallClock[z]},
            {"2024-05-01T15:20:30.123+05", kWallClock[z]},
            {"2024-13-01T00:00:00", std::nullopt},
            {"2023-02-29T00:00:00", std::nullopt},
            {"2024-05-01T24:00:00", std::nullopt},
            {"2024-05-01T10:20:30.", std::nullopt},
            {"2024-05-01T10:20:30+02:", std::nullopt},
            {"2024-05-01T10:20:30 trailing", std::nullopt},
            {"1 May 2024", std::nullopt},
            {"", std::nullopt},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            const auto parsed = parseIsoText(c.text);
            ASSERT_EQ(parsed.has_value(), c.local.has_value());
            if (parsed) {
                EXPECT_EQ(isoText(*parsed), *c.local);
            }
        }
    }
}

TEST(FsTime, MomentsAndWallClockUnderEachZone) {
    for (std::size_t z = 0; z < std::size(kZones); ++z) {
        SCOPED_TRACE(kZones[z]);
        ZoneScope zone(kZones[z]);
        const TDateTime local = fromUnixMs(kMoment);
        EXPECT_EQ(isoText(local), kWallClock[z]);
        EXPECT_EQ(toUnixMs(local), kMoment);
        EXPECT_EQ(toSystemTime(local).time_since_epoch(), std::chrono::milliseconds(kMoment));
        // Winter: Central Europe is one hour ahead instead of two.
        const TDateTime winter = fromUnixMs(1704103230123);  // 2024-01-01 10:00:30.123 UTC
        EXPECT_EQ(toUnixMs(winter), 1704103230123);
        const char* const winterClock[] = {"2024-01-01T10:00:30.123", "2024-01-01T11:00:30.123",
                                           "2024-01-01T15:30:30.123"};
        EXPECT_EQ(isoText(winter), winterClock[z]);
    }
}

TEST(FsTime, FileTimesAreExactToTheMillisecondUnderEachZone) {
    kq::fakes::TempFolder folder("kq-fstime");
    const auto file = folder.write("f.bin", "x");
    for (std::size_t z = 0; z < std::size(kZones); ++z) {
        SCOPED_TRACE(kZones[z]);
        ZoneScope zone(kZones[z]);
        for (std::int64_t ms : {kMoment, kMoment + 1, kMoment + 998}) {
            const TDateTime when = fromUnixMs(ms);
            std::string error;
            ASSERT_TRUE(setFileWriteTime(file, when, error)) << error;
            struct stat st {};
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_mtim.tv_sec * 1000LL + st.st_mtim.tv_nsec / 1'000'000, ms);
            const auto read = fileWriteTime(file);
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(dayMs(*read), dayMs(when));
        }
        // A file time finer than a millisecond is cut, not rounded.
        struct timespec fine[2] = {{0, UTIME_OMIT}, {1714558830, 123'999'999}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), fine, 0), 0);
        EXPECT_EQ(toUnixMs(*fileWriteTime(file)), kMoment);
    }
    EXPECT_FALSE(fileWriteTime(folder / "missing").has_value());
    std::string error;
    EXPECT_FALSE(setFileWriteTime(folder / "missing", TDateTime(1.0), error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
