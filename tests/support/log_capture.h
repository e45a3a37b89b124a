#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/zorv/client/capture_sink.h"
#include "tests/zorv/client/only_transport.h"
#include "zorv/client/log_environment.h"
#include "zorv/client/log_level.h"
#include "zorv/client/tlogcfg.h"
#include "zorv/client/tlogtest.h"
#include "zorv/client/zorvlog.h"

// Starts the logging client and installs a transport that keeps every record, with the floor
// lowered so normal-level lines arrive too and logging enabled; restores a silent transport
// when it goes.
class LogCapture {
public:
    LogCapture() : sink_(std::make_shared<CaptureSink>()) {
        kq::log::startLoggingClient();
        zorvLog::SetLogLevel(TxLogLevel::Info);
        installOnlyTransport(sink_);
        kq::log::logConfig().setEnabled(true);
    }
    ~LogCapture() { kq::log::installLogEnvironment({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<kq::log::LogRecord> records() const { return sink_->records(); }
    void clear() { sink_->clear(); }

    bool has(const std::string& logClass, const std::string& text, int level) const {
        for (const kq::log::LogRecord& r : records())
            if (r.logClass == logClass && r.text == text && r.level == level) return true;
        return false;
    }
    bool hasText(const std::string& text) const { return count(text) > 0; }
    // How many records have exactly this text.
    int count(const std::string& text) const {
        int n = 0;
        for (const kq::log::LogRecord& r : records()) n += r.text == text ? 1 : 0;
        return n;
    }
    // Records of one logger at one level whose text begins with `prefix`.
    std::vector<kq::log::LogRecord> find(const std::string& logClass, TxLogLevel level,
                                         const std::string& prefix) const {
        std::vector<kq::log::LogRecord> found;
        for (const kq::log::LogRecord& r : records()) {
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
