#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/framing/client_framing.h"
#include "zorv/client/log_environment.h"
#include "zorv/wire/tx_live_watches.h"

namespace kq::logtransport {

// The reply to one log-viewer command: a record of this data format and data, sent to
// `service` (the requester, or empty for the current service).
struct CommandReply {
    std::string service;
    int32_t dataFormat = 0;
    std::string data;
};

struct CommandOutcome {
    std::optional<CommandReply> reply;  // none for unknown commands and bad input
    std::string problem;                // why the input was dropped; empty otherwise
};

// Where the answers to -3 and -2 come from: the logging client's environment.
struct CommandSources {
    kq::log::LiveWatchSource watches;
    kq::log::InstancesSource instances;
};

// Answers the frames after the command byte: requester, command record. Never throws.
CommandOutcome answerCommand(const kq::zmq::Frames& body, const CommandSources& sources);

// `bytes` when they are valid UTF-8, else the text with U+FFFD for each byte that is not.
std::string validUtf8(std::string bytes);
// -4: inflates the text command (capped), makes it valid UTF-8, runs the installed handler,
// answers the compressed reply text; none when the argument is not a zlib stream or inflates
// beyond the cap.
std::optional<std::string> JX7CMD(std::string_view args);
// -3: the encoded TxLogLiveWatchesProtocol of what `watches` answers; none without a source.
std::string GetLiveWatches(const kq::log::LiveWatchSource& watches);
// -2: the encoded TxLogMemoryUsageProtocol: the entries `instances` adds for the handles asked
// about (none without a source) and the bytes allocated; throws kq::pb::DecodeError on bad
// handles.
std::string GetMemoryUsage(std::string_view args, const kq::log::InstancesSource& instances);

}  // namespace kq::logtransport
