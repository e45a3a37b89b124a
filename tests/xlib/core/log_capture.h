/*
 * Captures log records in memory for tests. The constructor starts the logging client, lowers the
 * level to Info and installs a sink as the only transport; the destructor installs an empty
 * environment in its place. Send appends under the sink's mutex and records copies the list under
 * the same lock, so checks may run while other threads log; has matches class, exact text and
 * numeric level, hasText the text alone.
 */
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/zorv/client/only_transport.h"
#include "zorv/client/log_environment.h"
#include "zorv/client/log_transport_sink.h"
#include "zorv/client/tlogtest.h"
#include "zorv/client/zorvlog.h"

// Installs a transport that keeps every record, with the floor lowered so normal-level lines
// arrive too; restores a silent transport when it goes.
class LogCapture {
public:
    LogCapture() : sink_(std::make_shared<Sink>()) {
        startLoggingClient();
        zorvLog::SetLogLevel(TxLogLevel::Info);
        installOnlyTransport(sink_);
    }
    ~LogCapture() { kq::log::installLogEnvironment({}); }

    std::vector<LogRecord> records() const {
        std::lock_guard lock(sink_->mutex);
        return sink_->records;
    }
    bool has(const std::string& logClass, const std::string& text, int level) const {
        for (const LogRecord& r : records())
            if (r.logClass == logClass && r.text == text && r.level == level) return true;
        return false;
    }
    bool hasText(const std::string& text) const {
        for (const LogRecord& r : records())
            if (r.text == text) return true;
        return false;
    }

private:
    struct Sink : LogTransportSink {
        void Connect(const std::string&, const std::string&) override {}
        void Send(const LogRecord& record) override {
            std::lock_guard lock(mutex);
            records.push_back(record);
        }
        mutable std::mutex mutex;
        std::vector<LogRecord> records;
    };
    std::shared_ptr<Sink> sink_;
};
