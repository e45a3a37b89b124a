// The log transport: what one log call costs its caller, and records per second end to end
// to the fake broker and to a broker that only counts, each beside raw libzmq DEALER->ROUTER
// sends of the same frames.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <zmq.hpp>

#include "fakes/fake_log_broker.h"
#include "log_bench_sample.h"
#include "platform/framing/client_framing.h"
#include "zorv/client/log_environment.h"
#include "zorv/client/zorvlog.h"
#include "zorv/transport/log_transport_startup.h"
#include "zorv/wire/tx_log_message_protocol.h"

using kq::logtransport::logTransport;
using kq::logtransport::startLogTransport;
using kq::logtransport::stopLogTransport;

namespace {

using namespace std::chrono_literals;

constexpr int kBatch = 10000;  // records per end-to-end iteration, well under the queue cap

// A broker that reads, counts whole messages and forgets: keeps the caller-cost runs from
// growing a record list, and shows what the transport delivers without a broker's decoding.
class CountingBroker {
public:
    CountingBroker() {
        router_.set(::zmq::sockopt::rcvhwm, 0);
        router_.bind("tcp://127.0.0.1:*");
        endpoint_ = router_.get(::zmq::sockopt::last_endpoint);
        thread_ = std::thread([this] {
            ::zmq::message_t part;
            while (!stop_.load()) {
                ::zmq::pollitem_t item{router_.handle(), 0, ZMQ_POLLIN, 0};
                ::zmq::poll(&item, 1, 5ms);
                size_t messages = 0;
                while (router_.recv(part, ::zmq::recv_flags::dontwait))
                    if (!part.more()) ++messages;
                if (messages) count_.fetch_add(messages);
            }
        });
    }
    ~CountingBroker() {
        stop_.store(true);
        thread_.join();
    }
    const std::string& endpoint() const { return endpoint_; }
    size_t count() const { return count_.load(); }
    // Until `count` messages arrived in all; throws after 30 s.
    void waitForCount(size_t count) const {
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (count_.load() < count) {
            if (std::chrono::steady_clock::now() > until)
                throw std::runtime_error("messages did not arrive");
            std::this_thread::sleep_for(50us);
        }
    }

private:
    ::zmq::context_t context_{1};
    ::zmq::socket_t router_{context_, ::zmq::socket_type::router};
    std::string endpoint_;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> count_{0};
    std::thread thread_;
};

void connectTo(const std::string& endpoint) {
    kq::log::LogEnvironment environment;
    environment.transport = startLogTransport();
    kq::log::installLogEnvironment(std::move(environment));
    zorvLog::Connect(endpoint, "test");
}

void BM_SendShortText(benchmark::State& state) {
    CountingBroker broker;
    connectTo(broker.endpoint());
    const std::string text = "Poll done, 3 ports";
    for (auto _ : state) {
        auto record = zorvLog::SendText(text, TxLogLevel::Warning, "", "tKQZ");
        benchmark::DoNotOptimize(record);
    }
    stopLogTransport(0ms);
}
BENCHMARK(BM_SendShortText)->Repetitions(9)->ReportAggregatesOnly(true)->UseRealTime();

void BM_SendObjectDump(benchmark::State& state) {
    CountingBroker broker;
    connectTo(broker.endpoint());
    tLogBenchSample sample;
    for (auto _ : state) {
        auto record = zorvLog::SendObject("device", TxLogLevel::Warning, "", &sample, "tKQZ");
        benchmark::DoNotOptimize(record);
    }
    stopLogTransport(0ms);
}
BENCHMARK(BM_SendObjectDump)->Repetitions(9)->ReportAggregatesOnly(true)->UseRealTime();

void waitFor(kq::fakes::FakeLogBroker& broker, size_t count) {
    if (!broker.waitForCount(count, 30s)) throw std::runtime_error("records did not arrive");
}

void BM_EndToEndTransport(benchmark::State& state) {
    kq::fakes::FakeLogBroker broker;
    connectTo(broker.endpoint());
    waitFor(broker, 1);
    const std::string text = "Poll done, 3 ports";
    for (auto _ : state) {
        state.PauseTiming();
        broker.clear();
        state.ResumeTiming();
        for (int n = 0; n < kBatch; ++n) zorvLog::SendText(text, TxLogLevel::Warning, "", "tKQZ");
        waitFor(broker, kBatch);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    stopLogTransport(0ms);
}
BENCHMARK(BM_EndToEndTransport)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// A DEALER that sends the transport's short record, already framed, straight to a broker: what
// ZeroMQ alone costs.
class RawSender {
public:
    explicit RawSender(const std::string& endpoint) {
        dealer_.set(::zmq::sockopt::sndhwm, 10000);
        dealer_.set(::zmq::sockopt::linger, 0);
        dealer_.connect(endpoint);
        TxLogMessageProtocol record;
        record.MessageText = "Poll done, 3 ports";
        record.Level = 2;
        record.AppName = "log_bench";
        record.LogClass = "tKQZ";
        frames_ = kq::zmq::clientMessage("test", record.encode());
    }

    void sendBatch() {
        for (int n = 0; n < kBatch; ++n) {
            for (size_t i = 0; i < frames_.size(); ++i) {
                dealer_.send(::zmq::buffer(frames_[i]), i + 1 < frames_.size()
                                                            ? ::zmq::send_flags::sndmore
                                                            : ::zmq::send_flags::none);
            }
        }
    }

private:
    ::zmq::context_t context_{1};
    ::zmq::socket_t dealer_{context_, ::zmq::socket_type::dealer};
    kq::zmq::Frames frames_;
};

void BM_EndToEndRawZmq(benchmark::State& state) {
    kq::fakes::FakeLogBroker broker;
    RawSender sender(broker.endpoint());
    for (auto _ : state) {
        state.PauseTiming();
        broker.clear();
        state.ResumeTiming();
        sender.sendBatch();
        waitFor(broker, kBatch);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_EndToEndRawZmq)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The same two runs against the counting broker: what the transport costs beside raw sends
// when the broker does no work of its own.
void BM_EndToEndCountingTransport(benchmark::State& state) {
    CountingBroker broker;
    connectTo(broker.endpoint());
    broker.waitForCount(1);
    const std::string text = "Poll done, 3 ports";
    for (auto _ : state) {
        const size_t before = broker.count();
        for (int n = 0; n < kBatch; ++n) zorvLog::SendText(text, TxLogLevel::Warning, "", "tKQZ");
        broker.waitForCount(before + kBatch);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    stopLogTransport(0ms);
}
BENCHMARK(BM_EndToEndCountingTransport)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// A burst of 200,000 short records as fast as one thread makes them, against the counting
// broker: how many messages arrive after the connect notice (the counter "arrived": the records
// and the warning in front of each gap) and how many records the queue's bounds dropped
// ("dropped"). With nothing lost unmarked, arrived - warnings + dropped = 200,000.
void BM_BurstCountingBroker(benchmark::State& state) {
    constexpr size_t kBurst = 200000;
    for (auto _ : state) {
        CountingBroker broker;
        connectTo(broker.endpoint());
        broker.waitForCount(1);
        const std::string text = "Poll done, 3 ports";
        for (size_t n = 0; n < kBurst; ++n)
            zorvLog::SendText(text, TxLogLevel::Warning, "", "tKQZ");
        // Until nothing more arrives for 200 ms.
        size_t seen = 0;
        do {
            seen = broker.count();
            std::this_thread::sleep_for(200ms);
        } while (broker.count() != seen);
        const auto transport = logTransport();
        const double dropped = transport ? static_cast<double>(transport->droppedCount()) : 0;
        state.counters["arrived"] = static_cast<double>(broker.count() - 1);  // less "connected"
        state.counters["dropped"] = dropped;
        stopLogTransport(0ms);
    }
}
BENCHMARK(BM_BurstCountingBroker)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_EndToEndCountingRawZmq(benchmark::State& state) {
    CountingBroker broker;
    RawSender sender(broker.endpoint());
    for (auto _ : state) {
        const size_t before = broker.count();
        sender.sendBatch();
        broker.waitForCount(before + kBatch);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_EndToEndCountingRawZmq)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
