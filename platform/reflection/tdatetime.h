#pragma once

#include <QDateTime>
#include <QMetaType>
#include <compare>

// A point in time as every file and record stores it: days since 1899-12-30 00:00, the fraction
// being the time of day. Wall-clock time, no zone. Before the epoch the whole part counts days
// back and the fraction still counts forward (-1.25 is 1899-12-29 06:00).
struct TDateTime {
    double days = 0.0;

    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double d) : days(d) {}

    friend constexpr bool operator==(TDateTime, TDateTime) = default;
    friend constexpr auto operator<=>(TDateTime, TDateTime) = default;

    // Local wall-clock time now.
    static TDateTime now();
    // Wall-clock date and time of `dt` in its own time zone setting; an invalid `dt` gives 0.
    static TDateTime fromQDateTime(const QDateTime& dt);
    // Local time; millisecond resolution.
    QDateTime toQDateTime() const;
};

Q_DECLARE_METATYPE(TDateTime)
