/*
 * A test transport that keeps every record sent to it and the brokers it connected to; each call
 * locks one mutex, and the getters return copies so a test can read while other threads send.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "zorv/client/log_transport_sink.h"

// A transport that keeps what it is handed.
class CaptureSink : public kq::log::LogTransportSink {
public:
    void Connect(const std::string& broker, const std::string&) override {
        std::lock_guard lock(mutex_);
        // Only a change of broker is logged, so repeated connects to one broker add a single
        // entry.
        if (broker != broker_) {
            broker_ = broker;
            connects_.push_back(broker);
        }
    }
    void Send(const kq::log::LogRecord& record) override {
        std::lock_guard lock(mutex_);
        records_.push_back(record);
    }
    std::vector<kq::log::LogRecord> records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }
    std::vector<std::string> connects() const {
        std::lock_guard lock(mutex_);
        return connects_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        records_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::string broker_;
    std::vector<std::string> connects_;
    std::vector<kq::log::LogRecord> records_;
};
