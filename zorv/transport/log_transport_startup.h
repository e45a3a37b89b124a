#pragma once

#include <chrono>
#include <memory>

#include "zorv/transport/tx_log_transport.h"

namespace kq::logtransport {

// The log transport's explicit start and end, called by main. start makes the transport (its
// thread idles until the first record names a broker) and answers it for the logging client's
// environment (kq::log::LogEnvironment::transport); a second start stops the first, dropping
// what it held (a fresh start, as the tests want it). stop ends
// its thread after a bounded flush; from then on the records handed to it are dropped.
std::shared_ptr<TxLogTransport> startLogTransport(TxLogTransport::Options options = {});
// A new transport in place of the started one, made with the same options; the old one stops
// and hands what it had not sent to the new one (TxLogTransport::handOver), which sends it after
// its connect notice and info text. None before start and after stop, so a record late at the
// end cannot start a transport again. The logging client's environment uses it as its transport
// maker.
std::shared_ptr<TxLogTransport> restartLogTransport();
// Waits at most about `flushBudget` for queued records to leave, broker or not.
void stopLogTransport(std::chrono::milliseconds flushBudget = std::chrono::milliseconds(500));
// The started transport; nullptr before start and after stop.
std::shared_ptr<TxLogTransport> logTransport();

}  // namespace kq::logtransport
