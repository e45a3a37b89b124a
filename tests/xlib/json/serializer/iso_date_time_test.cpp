// The serializer road's ISO 8601 date-time reader and writer.
#include "xlib/json/serializer/iso_date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using kq::json::DateTimeToIso;
using kq::json::IsoDateTime;
using kq::json::IsoToDateTime;

// Days of 2024-02-29 since 1899-12-30.
constexpr double kLeapDay = 45351.0;

// The whole part of the day count gives the date, counted from 1899-12-30, and the fraction gives
// the time of day, written to milliseconds with a Z and no zone shift. For -1.25 the date comes
// from -1 (1899-12-29) and the time from 0.25 of a day (06:00), so the fraction is not floored
// toward the day before. 0.999999 of a day is 86399.9136 s, written as 23:59:59.914. A fraction
// that rounds to 86400.000 s carries into the next date.
TEST(IsoDateTime, WritesTheFixedFormWithoutZoneConversion) {
    const std::vector<std::pair<double, std::string>> cases = {
        {kLeapDay, "2024-02-29T00:00:00.000Z"},
        {kLeapDay + 0.5, "2024-02-29T12:00:00.000Z"},
        {kLeapDay + (13 * 3600 + 14 * 60 + 15.678) / 86400.0, "2024-02-29T13:14:15.678Z"},
        {1.0, "1899-12-31T00:00:00.000Z"},
        {-1.25, "1899-12-29T06:00:00.000Z"},
        {-693593.0, "0001-01-01T00:00:00.000Z"},
        {2958465.999999, "9999-12-31T23:59:59.914Z"},
        {kLeapDay + 0.99999999999, "2024-03-01T00:00:00.000Z"},  // rounds up to midnight
    };
    for (const auto& [days, text] : cases) EXPECT_EQ(DateTimeToIso(TDateTime(days)), text) << days;
    // -693594 is one day before 0001-01-01, the earliest date the writer accepts, so it throws, as
    // NaN does.
    EXPECT_THROW(DateTimeToIso(TDateTime(-693594.0)), std::range_error);
    EXPECT_THROW(DateTimeToIso(TDateTime(NAN)), std::range_error);
}

// NAN stands for a refused text because the cases are told apart with std::isnan, never by
// comparing with it.
struct ReadCase {
    std::string text;
    double days;  // NAN: refused
};

// Both the extended (2024-02-29) and the basic (20240229) forms are accepted. Hours need minutes,
// a fraction takes a dot or a comma and keeps milliseconds, and an offset is subtracted to give
// UTC. For example, 10:30:15+05:30 reads as 05:00:15 on the same day, and 23:30-01:00 crosses into
// the next day at 00:30.
TEST(IsoDateTime, ReadsDatesTimesFractionsAndOffsets) {
    // One hour, one minute and one second, each as a fraction of a day.
    const double h = 1.0 / 24, m = h / 60, s = m / 60;
    const std::vector<ReadCase> cases = {
        {"2024-02-29", kLeapDay},
        {"20240229", kLeapDay},
        {"2024-02-29T10:30", kLeapDay + 10 * h + 30 * m},
        {"2024-02-29T10:30:15", kLeapDay + 10 * h + 30 * m + 15 * s},
        {"2024-02-29T10:30:15.5", kLeapDay + 10 * h + 30 * m + 15.5 * s},
        {"2024-02-29T10:30:15,123456", kLeapDay + 10 * h + 30 * m + 15.123 * s},
        {"2024-02-29T103015", kLeapDay + 10 * h + 30 * m + 15 * s},
        {"2024-02-29T10:30:15Z", kLeapDay + 10 * h + 30 * m + 15 * s},
        {"2024-02-29T10:30:15+02:00", kLeapDay + 8 * h + 30 * m + 15 * s},
        {"2024-02-29T10:30:15+0530", kLeapDay + 5 * h + 15 * s},
        {"2024-02-29T01:00-03", kLeapDay + 4 * h},
        {"2024-02-29T23:30:00-01:00", kLeapDay + 1 + 0.5 * h},
        {"2024-02-29T00:30+01:00", kLeapDay - 1 + 23 * h + 30 * m},
        {"1899-12-29T06:00", -1.25},
        {"2023-02-29", NAN},
        {"2024-13-01", NAN},
        {"2024-1-01", NAN},
        {"2024-02-29T24:00", NAN},
        {"2024-02-29T10", NAN},
        {"2024-02-29T10:30:15.", NAN},
        {"2024-02-29T10:30+25:00", NAN},
        {"2024-02-29 10:30", NAN},
        {"0000-01-01", NAN},
        {"null", NAN},
        {"", NAN},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto value = IsoToDateTime(c.text, error);
        // A refused text gives no value and a fixed message that quotes the input.
        if (std::isnan(c.days)) {
            EXPECT_FALSE(value) << c.text;
            EXPECT_EQ(error, "\"" + c.text + "\" is not a valid ISO 8601 date-time");
        } else {
            // ASSERT stops the case before value-> is dereferenced on an empty result.
            ASSERT_TRUE(value) << c.text << ": " << error;
            // A tolerance of 1e-9 days is about 86 microseconds, tight enough to catch a lost
            // millisecond.
            EXPECT_NEAR(value->days, c.days, 1e-9) << c.text;
        }
    }
}

TEST(IsoDateTime, WhatIsWrittenReadsBack) {
    for (double days : {kLeapDay + 0.123456, -1.75, 36526.999, 0.0}) {
        const std::string text = DateTimeToIso(TDateTime(days));
        std::string error;
        const auto back = IsoToDateTime(text, error);
        ASSERT_TRUE(back) << text;
        // 1.0 / 86400000 is one millisecond in days, the precision the writer keeps, so a round
        // trip may lose no more than that.
        EXPECT_NEAR(back->days, days, 1.0 / 86400000) << text;
    }
}

}  // namespace
