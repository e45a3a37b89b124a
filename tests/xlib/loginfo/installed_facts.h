#pragma once

#include <memory>
#include <utility>

#include "xlib/loginfo/log_info_startup.h"
#include "zorv/client/log_environment.h"

// Starts the system facts over `source` (the running machine when null) and hands their two
// sources to the logging client, with `transport`, as its whole environment.
inline void installLogInfo(std::shared_ptr<const kq::sysinfo::SystemSource> source = nullptr,
                           std::shared_ptr<kq::log::LogTransportSink> transport = nullptr) {
    kq::loginfo::LogInfoSources sources = kq::loginfo::startLogInfo(std::move(source));
    kq::log::LogEnvironment environment;
    environment.facts = std::move(sources.facts);
    environment.factsJson = std::move(sources.factsJson);
    environment.transport = std::move(transport);
    kq::log::installLogEnvironment(std::move(environment));
}

// Takes the facts out of the logging client's environment again and stops them.
inline void removeLogInfo() {
    kq::log::installLogEnvironment({});
    kq::loginfo::stopLogInfo();
}
