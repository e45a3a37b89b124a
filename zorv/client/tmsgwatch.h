#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>

#include "platform/reflection/tdatetime.h"

// The message watch: when the loggers' counted messages were first and last sent, and how many.
// Every property is marked for the watch thread. Safe from any thread; msg() costs a clock read.
class TMsgWatch : public QObject {
    Q_OBJECT
    Q_PROPERTY(TDateTime connected READ connected WRITE setconnected)
    Q_PROPERTY(TDateTime FirstMsg READ FirstMsg)
    Q_PROPERTY(TDateTime LastMsg READ LastMsg)
    Q_PROPERTY(qint64 count READ count)
    Q_CLASSINFO("connected@TW", "")
    Q_CLASSINFO("FirstMsg@TW", "")
    Q_CLASSINFO("LastMsg@TW", "")
    Q_CLASSINFO("count@TW", "")

public:
    TMsgWatch() = default;

    // Counts one message: the first call sets FirstMsg, every call LastMsg.
    void msg();

    // When the master logger was connected to its broker (0 before).
    TDateTime connected() const { return TDateTime(connected_.load()); }
    void setconnected(TDateTime when) { connected_.store(when.days); }
    // Local time of the first and the last counted message; 0 before the first.
    TDateTime FirstMsg() const;
    TDateTime LastMsg() const;
    qint64 count() const { return count_.load(); }

private:
    std::atomic<double> connected_{0};
    // Milliseconds since 1970-01-01 UTC, 0 before the first message; turned into local
    // date-times only when read, so counting stays cheap.
    std::atomic<std::int64_t> firstMs_{0};
    std::atomic<std::int64_t> lastMs_{0};
    std::atomic<qint64> count_{0};
};
