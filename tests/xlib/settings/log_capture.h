#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/zorv/client/capture_sink.h"
#include "tests/zorv/client/only_transport.h"
#include "zorv/client/log_environment.h"
#include "zorv/client/log_level.h"
#include "zorv/client/tlogcfg.h"
#include "zorv/client/zorvlog.h"

// Keeps every record the loggers hand to the transport while it lives.
class LogCapture {
public:
    LogCapture() : sink_(std::make_shared<CaptureSink>()) {
        installOnlyTransport(sink_);
        zorvLog::SetLogLevel(TxLogLevel::Info);
        logConfig().setEnabled(true);
    }
    ~LogCapture() { kq::log::installLogEnvironment({}); }

    std::vector<LogRecord> records() const { return sink_->records(); }
    void clear() { sink_->clear(); }

    // Records of one logger at one level whose text begins with `prefix`.
    std::vector<LogRecord> find(const std::string& logClass, TxLogLevel level,
                                const std::string& prefix) const {
        std::vector<LogRecord> found;
        for (const LogRecord& r : sink_->records()) {
            if (r.logClass == logClass && r.level == static_cast<int>(level) &&
                r.text.rfind(prefix, 0) == 0) {
                found.push_back(r);
            }
        }
        return found;
    }

private:
    std::shared_ptr<CaptureSink> sink_;
};
