#pragma once

#include <chrono>
#include <memory>

#include "zorv/transport/tx_log_transport.h"

// The log transport's explicit start and end, called by main: start installs a transport into
// zorvLog (its thread idles until the first record names a broker); stop takes it out again,
// so later log calls are no-ops, and ends its thread after a bounded flush.
std::shared_ptr<TxLogTransport> startLogTransport(TxLogTransport::Options options = {});
// Waits at most about `flushBudget` for queued records to leave, broker or not.
void stopLogTransport(std::chrono::milliseconds flushBudget = std::chrono::milliseconds(500));
// The installed transport; nullptr before start and after stop.
std::shared_ptr<TxLogTransport> logTransport();
