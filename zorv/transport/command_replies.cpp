/*
 * Answers the log viewer's commands to this client. answerCommand parses the requester and the
 * command record, picks a reply builder by command, and wraps the result in a CommandReply
 * addressed back to the requester. The text command is inflated under a size cap, turned into
 * valid UTF-8 and passed to the handler installed in zorvLog, and its reply text is compressed.
 * The live-watch and memory answers are encoded messages filled from the environment's sources.
 * Every failure becomes a problem text instead of an exception.
 */
#include "zorv/transport/command_replies.h"

#include <QByteArrayView>
#include <QString>
#include <exception>

#include "platform/protobuf/zlib_codec.h"
#include "zorv/client/log_messages.h"
#include "zorv/client/zorvlog.h"
#include "zorv/transport/process_facts.h"
#include "zorv/wire/log_command_request.h"
#include "zorv/wire/log_data_format.h"
#include "zorv/wire/log_wire.h"
#include "zorv/wire/tx_memory_usage.h"

namespace kq::logtransport {

// Valid text is returned unchanged and never passes through QString.
std::string validUtf8(std::string bytes) {
    const auto view = QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (view.isValidUtf8()) return bytes;
    // Each byte that is no part of a valid sequence becomes U+FFFD.
    return QString::fromUtf8(view).toStdString();
}

std::optional<std::string> JX7CMD(std::string_view args) {
    // Yields nothing when the argument is not a zlib stream or inflates past kMaxTextCommandSize.
    auto command = kq::pb::zlibInflate(args, kq::logwire::kMaxTextCommandSize);
    if (!command) return std::nullopt;
    // The text is the viewer's: it goes into records as a string, and strings on the wire are
    // UTF-8.
    *command = validUtf8(std::move(*command));
    // The reply starts as kTextCommandReply, and the handler may overwrite it.
    std::string reply = kq::logwire::kTextCommandReply;
    zorvLog::RunJx7Cmd(*command, reply);
    return kq::pb::zlibCompress(reply);
}

std::string GetLiveWatches(const kq::log::LiveWatchSource& watches) {
    TxLogLiveWatchesProtocol message;
    // Without a source, the message is encoded with Watches left at its default.
    if (watches) message.Watches = watches();
    return message.encode();
}

std::string GetMemoryUsage(std::string_view args, const kq::log::InstancesSource& instances) {
    // The handles name the classes whose instances the viewer wants listed.
    std::vector<std::uint64_t> handles;
    // Empty arguments ask about no classes. A bad handle array throws out of decode, and
    // answerCommand turns that into a problem text.
    if (!args.empty()) handles = TxHandleArray::decode(args).Handles;
    TxGetInstancesMessage message(std::move(handles));
    // The source adds the instance entries for the handles, and the allocated byte count is read
    // only after it has run.
    if (instances) instances(message);
    message.Usage.AllocatedBytes = allocatedBytes();
    return message.Usage.encode();
}

CommandOutcome answerCommand(const kq::zmq::Frames& body, const CommandSources& sources) {
    CommandOutcome outcome;
    try {
        // A parse failure throws, so it ends as the problem text below, with no reply.
        const auto request = kq::logwire::parseLogCommandRequest(body);
        // The reply goes to the requester, and the command's own number is its data format.
        CommandReply reply{request.requester, request.command.Command, {}};
        switch (request.command.Command) {
            case LOG_FORMAT_ALIVE:
                reply.data = kq::logwire::kAliveReply;
                break;
            case LOG_FORMAT_REQINIT:
                reply.data = zorvLog::LoggerInfoStr();
                break;
            case LOG_FORMAT_JX7: {
                auto data = JX7CMD(request.command.Args);
                // A bad text command gets no reply, only a problem text.
                if (!data) {
                    outcome.problem = "text command argument is not a zlib stream within 1 MiB";
                    return outcome;
                }
                reply.data = std::move(*data);
                break;
            }
            case LOG_FORMAT_LIVE_WATCHES:
                reply.data = GetLiveWatches(sources.watches);
                break;
            case LOG_FORMAT_MEMORY_USAGE:
                reply.data = GetMemoryUsage(request.command.Args, sources.instances);
                break;
            default:
                return outcome;  // not a command this client answers
        }
        outcome.reply = std::move(reply);
    } catch (const std::exception& e) {
        outcome.problem = e.what();
    } catch (...) {
        outcome.problem = "unknown failure";
    }
    return outcome;
}

}  // namespace kq::logtransport
