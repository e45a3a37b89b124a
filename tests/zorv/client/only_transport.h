#pragma once

#include <memory>
#include <utility>

#include "zorv/client/log_environment.h"

// Hands the logging client an environment that holds `transport` alone; with none, an empty
// environment.
inline void installOnlyTransport(std::shared_ptr<kq::log::LogTransportSink> transport) {
    kq::log::LogEnvironment environment;
    environment.transport = std::move(transport);
    kq::log::installLogEnvironment(std::move(environment));
}
