// Connections that end at any moment, and peers that stop forwarding: the transport always
// goes on to a new connection.
#include "fakes/tcp_relay.h"
#include "tests/zorv/transport/machine_load.h"
#include "tests/zorv/transport/transport_fixture.h"
#include "zorv/transport/tx_log_transport.h"

namespace {

using kq::fakes::FakeLogBroker;
using kq::fakes::FakeLogRecord;
using kq::fakes::TcpRelay;
using kq::log::LogRecord;

LogRecord textRecord(std::string text) {
    LogRecord record;
    record.service = "test";
    record.level = 3;
    record.text = std::move(text);
    return record;
}

// A broker restarting behind a load balancer: every connection is reset at accept for a while,
// then relayed. Whenever the resets stop, the record logged during them arrives, run after run,
// on a loaded machine.
TEST(TransportReconnect, ResetsAtAcceptAlwaysLeadToTheNextAttempt) {
    MachineLoad load;
    constexpr int kRuns = 12;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        FakeLogBroker broker;
        TcpRelay relay(broker.port());
        relay.setResetAtAccept(true);
        TxLogTransport transport;
        transport.Connect(relay.endpoint(), "test");
        transport.Send(textRecord("during the resets"));
        ASSERT_TRUE(waitUntil([&] { return relay.accepted() >= 2 + static_cast<size_t>(run % 4); },
                              10s))
            << "no new attempt after " << relay.accepted() << " resets";
        relay.setResetAtAccept(false);
        EXPECT_TRUE(broker.waitFor(
            [](const FakeLogRecord& r) { return r.messageText == "during the resets"; }, 10s))
            << relay.accepted() << " accepted, " << relay.relayed() << " relayed";
        transport.stop(0ms);
    }
}

}  // namespace
