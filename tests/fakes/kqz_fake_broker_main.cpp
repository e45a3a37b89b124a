// kqz-fake-broker [--port N] [--heartbeat IVL,TTL,TIMEOUT]: a log broker on loopback for checks
// by hand or from a shell; with --heartbeat its ROUTER sends libzmq's PINGs (milliseconds).
// Prints one JSON line per received message on stdout (a record, or a protocol violation),
// the listening address on stderr, and runs until SIGINT or SIGTERM.

#include <signal.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string_view>

#include "fake_log_broker.h"
#include "fake_log_broker_wire.h"
#include "hex_bytes.h"

namespace {

nlohmann::json toJson(const kq::fakes::FakeLogRecord& r) {
    // The identity is printed as compact hex with no separators, since it may hold any bytes.
    nlohmann::json j{{"identity", kq::fakes::toHex(r.identity, "")},
                     {"service", r.service},
                     {"text", r.messageText},
                     {"level", r.level},
                     {"processId", r.processId},
                     {"threadId", r.threadId},
                     {"appName", r.appName},
                     {"timeStamp", r.timeStamp},
                     {"dataFormat", r.dataFormat},
                     {"logClass", r.logClass},
                     {"clientId", r.clientId}};
    if (r.data) {
        j["data"] = kq::fakes::toHex(*r.data, "");
        std::string text;
        // Formats 3 and -4 are inflated with zlib, and dataText appears only if that succeeds.
        // Formats 1, -5 and -6 are printed as text unchanged, and any other format gets only the
        // hex.
        if (r.dataFormat == 3 || r.dataFormat == -4) {
            if (kq::fakes::brokerwire::zlibInflate(*r.data, text)) j["dataText"] = text;
        } else if (r.dataFormat == 1 || r.dataFormat == -5 || r.dataFormat == -6) {
            j["dataText"] = *r.data;
        }
    }
    if (r.messageData) j["messageData"] = kq::fakes::toHex(*r.messageData, "");
    return j;
}

void printLine(const nlohmann::json& j) {
    // The replace handler keeps non-UTF-8 text fields from throwing and ending the program.
    const auto line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // The flush after every line lets a reader on a pipe see each record at once, because stdout
    // is fully buffered when it is not a terminal.
    std::fflush(stdout);
}

int usage() {
    std::cerr << "usage: kqz-fake-broker [--port N] [--heartbeat IVL,TTL,TIMEOUT]\n"
                 "  N = 0 picks a free port (default 7337); heartbeat times in ms\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned port = 7337;
    kq::fakes::BrokerHeartbeat heartbeat;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            const std::string_view v = argv[++i];
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), port);
            // Parsing into an unsigned rejects a minus sign, and the range check makes the later
            // uint16_t cast lossless.
            if (ec != std::errc() || end != v.data() + v.size() || port > 65535) return usage();
        } else if (arg == "--heartbeat" && i + 1 < argc) {
            const std::string_view v = argv[++i];
            const char* at = v.data();
            const char* const end = v.data() + v.size();
            // "1000,3000,5000" sets interval 1000, ttl 3000 and timeout 5000. One character after
            // each value is skipped as the separator. A shorter list such as "1000" leaves an
            // empty range that from_chars rejects, so all three values are needed.
            for (int* value : {&heartbeat.intervalMs, &heartbeat.ttlMs, &heartbeat.timeoutMs}) {
                const auto [next, ec] = std::from_chars(at, end, *value);
                if (ec != std::errc() || *value < 0) return usage();
                at = next == end ? end : next + 1;  // past the comma
            }
        } else {
            return usage();
        }
    }

    // Block the stop signals before the broker thread starts, so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        // Construction is inside the try block, so a broker that cannot be set up ends the program
        // with status 1.
        kq::fakes::FakeLogBroker broker(static_cast<uint16_t>(port), heartbeat);
        broker.setOnRecord([](const kq::fakes::FakeLogRecord& r) { printLine(toJson(r)); });
        broker.setOnViolation([](const std::string& v) { printLine({{"violation", v}}); });
        // std::endl flushes the line, because a reader finds the address on stderr.
        std::cerr << "listening on " << broker.endpoint() << std::endl;
        int signal = 0;
        // Once a stop signal arrives, the broker leaves scope and is destroyed before main returns
        // 0.
        sigwait(&stopSignals, &signal);
    } catch (const std::exception& e) {
        std::cerr << "kqz-fake-broker: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
