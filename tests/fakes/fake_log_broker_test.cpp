// The fake broker against a raw DEALER that sends frames made by the client's codec: the two
// sides are written apart, so agreement here is evidence that both follow the wire rules.

#include "fakes/fake_log_broker.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <zmq.hpp>

#include "fakes/fake_log_broker_wire.h"
#include "platform/framing/client_framing.h"
#include "platform/zmq/multipart.h"
#include "zorv/wire/log_command_request.h"
#include "zorv/wire/log_data_format.h"
#include "zorv/wire/tx_live_watches.h"
#include "zorv/wire/tx_log_message_protocol.h"
#include "zorv/wire/tx_memory_usage.h"

namespace {

using namespace std::chrono_literals;
using kq::fakes::FakeLogBroker;
using kq::fakes::FakeLogRecord;
using kq::zmq::Frames;

// Sets each field the broker requires and leaves Data and MessageData unset. The test that uses it
// then expects messageData to be absent.
TxLogMessageProtocol sampleRecord(std::string text) {
    TxLogMessageProtocol m;
    m.MessageText = std::move(text);
    m.Level = 1;
    m.ProcessId = 0x1234;
    m.ThreadId = 7;
    m.AppName = "kqz";
    m.TimeStamp = 45292.5;
    m.LogClass = "tKQZ";
    m.ClientID = 49952.5;
    return m;
}

// Deflated bytes, so the test can check that command args pass through byte for byte.
const std::string kTextArgs = kq::fakes::brokerwire::zlibDeflate("quit");

class Client {
public:
    // Linger 0 keeps the socket from waiting on unsent messages when it is destroyed. The 5 s
    // receive timeout makes receive() return empty instead of hanging. The IPv6 option is needed
    // to reach a name that resolves to [::1].
    explicit Client(const std::string& endpoint, bool ipv6 = false) {
        socket_.set(::zmq::sockopt::linger, 0);
        socket_.set(::zmq::sockopt::rcvtimeo, 5000);
        if (ipv6) socket_.set(::zmq::sockopt::ipv6, 1);
        socket_.connect(endpoint);
    }
    void send(const Frames& frames) {
        // An ASSERT in a void helper ends only this call and not the calling test, though the
        // failure is still reported.
        ASSERT_EQ(kq::zmq::sendMultipart(socket_, frames, false), kq::zmq::SendResult::Sent);
    }
    void sendRecord(const TxLogMessageProtocol& m, const std::string& service = "test") {
        send(kq::zmq::clientMessage(service, m.encode()));
    }
    // Next message from the broker; empty frames when none came within the timeout.
    Frames receive() {
        Frames frames;
        if (kq::zmq::recvMultipart(socket_, frames, false) != kq::zmq::RecvResult::Received)
            frames.clear();
        return frames;
    }

private:
    ::zmq::context_t context_{1};
    ::zmq::socket_t socket_{context_, ::zmq::socket_type::dealer};
};

TEST(FakeLogBroker, RecordsAValidClientMessage) {
    FakeLogBroker broker;
    Client client(broker.endpoint());
    auto m = sampleRecord("abc");
    m.DataFormat = LOG_FORMAT_MEMORY;
    // Two bytes, one of them NUL, show that the bytes field is not cut short at a zero byte.
    m.Data = std::string("\0\1", 2);
    client.sendRecord(m);

    ASSERT_TRUE(broker.waitForCount(1, 5s));
    const auto r = broker.records().front();
    EXPECT_EQ(r.service, "test");
    EXPECT_EQ(r.messageText, "abc");
    EXPECT_EQ(r.level, 1);
    EXPECT_EQ(r.processId, 0x1234u);
    EXPECT_EQ(r.threadId, 7u);
    EXPECT_EQ(r.appName, "kqz");
    EXPECT_EQ(r.timeStamp, 45292.5);
    EXPECT_EQ(r.dataFormat, 2);
    EXPECT_EQ(r.data, std::string("\0\1", 2));
    EXPECT_EQ(r.logClass, "tKQZ");
    EXPECT_EQ(r.clientId, 49952.5);
    EXPECT_FALSE(r.messageData.has_value());
    EXPECT_EQ(broker.identities(), std::vector<std::string>{r.identity});
    EXPECT_TRUE(broker.violations().empty());
}

// Frames of a good message with one thing changed.
Frames good() {
    return kq::zmq::clientMessage("test", sampleRecord("x").encode());
}
Frames withPayload(std::string payload) {
    return kq::zmq::clientMessage("test", std::move(payload));
}
// Replaces the old check with one computed over the changed frames, so the only fault left is the
// one the case introduces.
Frames rechecked(Frames f) {
    f.pop_back();
    f.push_back(kq::zmq::checkOf(f));
    return f;
}

struct ViolationCase {
    const char* name;
    Frames frames;
    const char* expected;
};

class FakeLogBrokerRejects : public testing::TestWithParam<ViolationCase> {};

TEST_P(FakeLogBrokerRejects, KeepsAViolationNotARecord) {
    FakeLogBroker broker;
    Client client(broker.endpoint());
    client.send(GetParam().frames);
    ASSERT_TRUE(broker.waitForViolations(1, 5s));
    EXPECT_NE(broker.violations().front().find(GetParam().expected), std::string::npos)
        << broker.violations().front();
    // A good message after it is still taken.
    client.send(good());
    EXPECT_TRUE(broker.waitForCount(1, 5s));
    EXPECT_EQ(broker.violations().size(), 1u);
}

const ViolationCase kViolations[] = {
    {"four_frames",
     [] {
         auto f = good();
         // Dropping index 2 (the service) leaves delimiter, command, payload and check, which is 4
         // frames.
         f.erase(f.begin() + 2);
         return f;
     }(),
     "4 frames"},
    {"delimiter_not_empty",
     [] {
         auto f = good();
         f[0] = "x";
         return rechecked(f);
     }(),
     "delimiter"},
    {"command_byte_4",
     [] {
         auto f = good();
         f[1] = "\x04";
         return rechecked(f);
     }(),
     "command frame"},
    {"two_byte_command",
     [] {
         auto f = good();
         f[1] = "\x05\x05";
         return rechecked(f);
     }(),
     "command frame"},
    {"empty_service",
     [] {
         auto f = good();
         f[2] = "";
         return rechecked(f);
     }(),
     "empty service"},
    {"bad_check",
     [] {
         auto f = good();
         // Flips the low bit of the first check byte, so the frame count and check length still
         // pass.
         f[4][0] ^= 1;
         return f;
     }(),
     "bad check"},
    {"three_byte_check",
     [] {
         auto f = good();
         f[4].pop_back();
         return f;
     }(),
     "bad check"},
    {"fields_out_of_order",
     [] {
         auto p = sampleRecord("x").encode();  // 0A 01 78 | 10 02 ... : swap fields 1 and 2
         // Bytes 3 and 4 are field 2's key and one-byte value. Moving them in front of bytes 0 to
         // 2 puts field 2 first.
         return withPayload(p.substr(3, 2) + p.substr(0, 3) + p.substr(5));
     }(),
     "field 1 after field 2"},
    {"thread_id_missing",
     [] {
         auto p = sampleRecord("x").encode();
         // Key 0x25 is field 4 with wire type 5. Erasing 5 bytes removes the key and its four-byte
         // value.
         return withPayload(p.erase(p.find('\x25'), 5));
     }(),
     "field 4 missing"},
    {"empty_data_written",
     [] {
         auto p = sampleRecord("x").encode();
         // 0x42 0x00 is field 8, wire type 2, length 0. It goes in front of the first 0x4A (field
         // 9's key), so the field order still holds and only the empty bytes field is wrong.
         p.insert(p.find('\x4A'), std::string("\x42\x00", 2));
         return withPayload(p);
     }(),
     "empty bytes field 8"},
    {"wire_type_3", withPayload(sampleRecord("x").encode() + "\x5B"), "wire type 3"},
    {"unknown_field", withPayload(sampleRecord("x").encode() + "\x60\x01"), "unknown field 12"},
    {"level_as_fixed32",
     [] {
         auto p = sampleRecord("x").encode();
         // Swaps field 2's key 0x10 and its value for key 0x15 (field 2, wire type 5) and a
         // four-byte 1. The field number and order stay right, and only the wire type is wrong.
         p.replace(3, 2, std::string("\x15\x01\x00\x00\x00", 5));
         return withPayload(p);
     }(),
     "field 2 has wire type 5"},
};

// Each case is named after its `name`, so a failure reports which change was rejected.
INSTANTIATE_TEST_SUITE_P(Table, FakeLogBrokerRejects, testing::ValuesIn(kViolations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FakeLogBroker, CommandsReachTheClientInTheClientsFraming) {
    FakeLogBroker broker;
    Client client(broker.endpoint());
    client.sendRecord(sampleRecord("hello"));
    ASSERT_TRUE(broker.waitForCount(1, 5s));
    // Taken from the record because the broker needs the routing id to address the client.
    const auto identity = broker.records().front().identity;

    broker.sendCommand(identity, -4, kTextArgs, "viewer");
    auto msg = kq::zmq::parseReceived(client.receive());
    ASSERT_EQ(msg.status, kq::zmq::ReceiveStatus::Ok);
    EXPECT_EQ(msg.command, 5);
    const auto request = kq::logwire::parseLogCommandRequest(msg.body);
    EXPECT_EQ(request.requester, "viewer");
    EXPECT_EQ(request.command.Command, -4);
    EXPECT_EQ(request.command.Args, kTextArgs);

    // An empty requester and command byte 9 show that sendCommand writes both as given. The Args
    // are handleArray({1, 300}): key 0x0A, length 3, then the varints 01 and AC 02.
    broker.sendCommand(identity, -2, kq::fakes::brokerwire::handleArray({1, 300}), "", 9);
    msg = kq::zmq::parseReceived(client.receive());
    ASSERT_EQ(msg.status, kq::zmq::ReceiveStatus::Ok);
    EXPECT_EQ(msg.command, 9);
    EXPECT_EQ(msg.body[0], "");
    EXPECT_EQ(kq::logwire::parseLogCommandRequest(msg.body).command.Args,
              std::string("\x0A\x03\x01\xAC\x02", 5));

    broker.sendControl(identity, 3);
    msg = kq::zmq::parseReceived(client.receive());
    ASSERT_EQ(msg.status, kq::zmq::ReceiveStatus::Ok);
    EXPECT_EQ(msg.command, 3);
    // A control message carries only its check after the byte, so the parsed body is empty.
    EXPECT_TRUE(msg.body.empty());

    broker.sendRaw(identity, {"", "\x03", "bad!"});
    // "bad!" is four bytes, so it has the length of a check but not the right value.
    EXPECT_EQ(kq::zmq::parseReceived(client.receive()).status, kq::zmq::ReceiveStatus::BadCheck);
}

TEST(FakeLogBroker, ManyClientsEachInOrder) {
    FakeLogBroker broker;
    constexpr int kClients = 4, kEach = 500;
    std::vector<std::unique_ptr<Client>> clients;
    for (int c = 0; c < kClients; ++c)
        clients.push_back(std::make_unique<Client>(broker.endpoint()));
    // The sends are interleaved across clients, so the broker sees the connections mixed. Order is
    // only checked per identity.
    for (int i = 0; i < kEach; ++i)
        for (int c = 0; c < kClients; ++c)
            clients[static_cast<std::size_t>(c)]->sendRecord(
                sampleRecord(std::to_string(c) + ":" + std::to_string(i)));
    // 4 × 500 = 2000 records, with a longer bound than the single-message tests.
    ASSERT_TRUE(broker.waitForCount(kClients * kEach, 20s));
    ASSERT_TRUE(broker.waitForIdentities(kClients, 1s));
    std::map<std::string, std::vector<std::string>> byIdentity;
    for (const auto& r : broker.records()) byIdentity[r.identity].push_back(r.messageText);
    ASSERT_EQ(byIdentity.size(), size_t(kClients));
    for (const auto& [identity, texts] : byIdentity) {
        ASSERT_EQ(texts.size(), size_t(kEach));
        // The map is ordered by identity bytes and not by client index, so the expected prefix
        // "c:" comes from each identity's first text.
        const auto prefix = texts.front().substr(0, texts.front().find(':') + 1);
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(texts[static_cast<std::size_t>(i)], prefix + std::to_string(i));
    }
    EXPECT_TRUE(broker.violations().empty());
}

TEST(FakeLogBroker, EphemeralPortsDiffer) {
    // Both brokers are alive at once, so the second cannot get the first's port back.
    FakeLogBroker a, b;
    EXPECT_NE(a.port(), 0);
    EXPECT_NE(a.port(), b.port());
}

TEST(FakeLogBroker, WaitsRunOutWithoutRecords) {
    FakeLogBroker broker;
    EXPECT_FALSE(broker.waitForCount(1, 20ms));
    EXPECT_FALSE(broker.waitFor([](const FakeLogRecord&) { return true; }, 20ms).has_value());
}

// The client's default address: "localhost" with IPv6 on, port 7337.
TEST(FakeLogBrokerDefaultPort, ReachedThroughLocalhostWithIpv6) {
    // A fixed port, unlike the other tests. The broker also binds [::1], which "localhost" with
    // IPv6 on may resolve to.
    FakeLogBroker broker(7337);
    Client client("tcp://localhost:7337", true);
    client.sendRecord(sampleRecord("default"), "Default");
    const auto r =
        broker.waitFor([](const FakeLogRecord& r) { return r.service == "Default"; }, 5s);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->messageText, "default");
}

std::atomic<int> signalsSeen{0};
void countSignal(int) {
    // An atomic is needed because the handler runs on whichever thread takes the signal while the
    // test thread reads the count.
    signalsSeen.fetch_add(1);
}

// A signal the test process handles (a child program ending, say) interrupts whichever thread
// takes it; in the broker's poll that is EINTR, which must not end the broker.
TEST(FakeLogBroker, InterruptedPollKeepsTheBrokerRunning) {
    struct sigaction action {};
    action.sa_handler = countSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    // The broker is built before this thread blocks SIGUSR1. Its thread inherits the mask in force
    // when it starts, so it keeps the signal unblocked.
    FakeLogBroker broker;
    // This thread blocks the signal and ZeroMQ's threads block every signal, so the broker's
    // thread is the one that takes it.
    sigset_t usr1, old;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr1, &old), 0);
    // Five rounds. Each waits up to 2 s for the handler to run before sending the next signal.
    for (int i = 0; i < 5; ++i) {
        const int before = signalsSeen.load();
        ASSERT_EQ(kill(getpid(), SIGUSR1), 0);
        const auto until = std::chrono::steady_clock::now() + 2s;
        while (signalsSeen.load() == before && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
    }
    // Connecting only after the signals means the record can arrive only if the poll loop survived
    // every interruption.
    Client client(broker.endpoint());
    client.sendRecord(sampleRecord("after the signals"));
    EXPECT_TRUE(broker.waitForCount(1, 5s));
    EXPECT_GE(signalsSeen.load(), 5);
    // Restores this thread's mask and the old handler, so later tests in the process see SIGUSR1
    // as before.
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace

namespace {

// The fake's reply readers against bytes made by the client's record codec.
TEST(FakeLogBrokerWire, ReadsReplyRecordsOfTheClientCodec) {
    std::string error;

    TxLogLiveWatchesProtocol watches;
    // The second watch has every field empty or default. It must still come back as a watch, so
    // read.size() is 2. Right is read back as align 2.
    watches.Watches = {{"Polls", "12", TxWatchAlign::Right}, {"", "", TxWatchAlign::Left}};
    std::vector<kq::fakes::brokerwire::Watch> read;
    ASSERT_TRUE(kq::fakes::brokerwire::readLiveWatches(watches.encode(), read, error)) << error;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "Polls");
    EXPECT_EQ(read[0].value, "12");
    EXPECT_EQ(read[0].align, 2u);
    // Empty input has no fields, so it succeeds with an empty list and clears the previous result.
    EXPECT_TRUE(kq::fakes::brokerwire::readLiveWatches("", read, error));
    EXPECT_TRUE(read.empty());

    TxLogMemoryUsageProtocol usage;
    usage.Entries = {{"TFoo", 300, 2, {{"a"}, {"b"}}}};
    usage.AllocatedBytes = 123456789;
    kq::fakes::brokerwire::MemoryUsage mem;
    ASSERT_TRUE(kq::fakes::brokerwire::readMemoryUsage(usage.encode(), mem, error)) << error;
    EXPECT_EQ(mem.allocatedBytes, 123456789);
    EXPECT_TRUE(mem.hasAllocatedBytes);
    ASSERT_EQ(mem.entries.size(), 1u);
    EXPECT_EQ(mem.entries[0].className, "TFoo");
    EXPECT_EQ(mem.entries[0].classHandle, 300u);
    EXPECT_EQ(mem.entries[0].instanceCount, 2);
    EXPECT_EQ(mem.entries[0].captions, (std::vector<std::string>{"a", "b"}));

    // The outer field 1 holds 0x0B 0x00. Key 0x0B is field 1 with wire type 3, which the nested
    // scan rejects.
    EXPECT_FALSE(
        kq::fakes::brokerwire::readMemoryUsage(std::string("\x0A\x02\x0B\x00", 4), mem, error));
    // 0x08 is field 1 as a varint, where a watch must be length-delimited.
    EXPECT_FALSE(kq::fakes::brokerwire::readLiveWatches(std::string("\x08\x01", 2), read, error));
}

}  // namespace
