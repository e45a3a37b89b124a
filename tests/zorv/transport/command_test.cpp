/*
 * Runs the transport's answers to broker commands against a fake broker, with a log environment
 * whose hooks supply the data that each reply carries. Each case goes through `Commands::run`,
 * which sends one command and then an alive request to a sentinel service. It keeps only the
 * reply-shaped records for the case's own service. The table test checks the fields that every
 * reply shares, then calls the case's own check on the reply data. The remaining tests set up the
 * info text, the quit hook, non-UTF-8 input and the kept-errors store before a single run.
 */
#include <atomic>

#include "fakes/fake_log_broker_wire.h"
#include "tests/zorv/transport/transport_fixture.h"
#include "zorv/client/log_environment.h"
#include "zorv/client/log_messages.h"
#include "zorv/client/tlogcfg.h"
#include "zorv/client/tlogtest.h"

namespace {

using kq::fakes::FakeLogRecord;

// Text replies arrive zlib-compressed, so they are compared after inflating. A missing or
// undecodable payload fails the expectation and yields an empty string, so the comparison that
// follows fails as well.
std::string inflated(const std::optional<std::string>& data) {
    std::string text;
    EXPECT_TRUE(data && kq::fakes::brokerwire::zlibInflate(*data, text));
    return text;
}

// One row of the table. When `answered` is false, no reply may arrive and `check` is left null,
// because the loop skips it.
struct CommandCase {
    const char* name;
    int32_t command;
    std::string args;
    std::string requester;  // empty: the reply goes to the current service "test"
    // Handed to `sendCommand` unchanged. The alive rows use 5, 4 and 9 and expect the same reply
    // for each.
    uint8_t commandByte;
    bool answered;
    std::function<void(const FakeLogRecord&)> check;  // the reply's data
};

void checkAlive(const FakeLogRecord& r) {
    EXPECT_EQ(r.data, "AllGood");
}

// Each case is followed by an alive test to a sentinel service; the reply to the case (if any)
// must have arrived before the sentinel's, so "no reply" is seen without waiting out a timer.
class Commands : public ConnectedTransport {
protected:
    // The broker is cleared first so that records from earlier cases cannot be counted. Reply
    // records are told apart from ordinary ones by a negative `dataFormat`, since a reply carries
    // its command code there. The sentinel's own reply is dropped by the service filter.
    std::vector<FakeLogRecord> run(const CommandCase& c, int index) {
        broker.clear();
        const std::string sentinel = "sentinel-" + std::to_string(index);
        broker.sendCommand(identity, c.command, c.args, c.requester, c.commandByte);
        broker.sendCommand(identity, -6, {}, sentinel);
        EXPECT_TRUE(replyTo(sentinel, -6));
        // An empty requester stands for the service the fixture connected with, so its reply is
        // looked for under "test".
        const std::string service = c.requester.empty() ? "test" : c.requester;
        std::vector<FakeLogRecord> replies;
        for (const auto& r : broker.records())
            if (r.service == service && r.dataFormat < 0) replies.push_back(r);
        return replies;
    }
};

// The environment is installed before any command is sent, because each command reads it. The quit
// hook only counts, one live watch is offered, and instances answer only for class handle 300.
TEST_F(Commands, EachCommandGetsItsReplyOrNone) {
    std::atomic<int> quits{0};
    kq::log::LogEnvironment environment;
    environment.ui.requestQuit = [&] { ++quits; };
    // `TxWatchAlign::Right` is expected to reach the wire as 2, as the live-watches check asserts.
    environment.liveWatches = [] {
        return std::vector<TxLiveWatch>{{"Poll", "1000", TxWatchAlign::Right}};
    };
    // The memory-usage rows depend on this filter. Handles {1, 300} or no handles give one entry,
    // while handles {1} alone give none.
    environment.instances = [](TxGetInstancesMessage& message) {
        if (message.asks(300)) message.Add("tPump", 300, 2, {"left", "right"});
    };
    environment.transport = transport;
    kq::log::installLogEnvironment(environment);
    // With the info text empty, the "info before it was built" row expects a reply that has no
    // data at all.
    zorvLog::setLoggerInfoStr("");
    // Only "echo" changes the reply. Any other text keeps the default "All Good", as the "status"
    // row shows.
    zorvLog::setOnJx7Cmd([](const std::string& command, std::string& reply) {
        if (command == "echo") reply = "echo back";
    });

    const std::vector<CommandCase> cases{
        {"alive", -6, "ignored", "viewer", 5, true, checkAlive},
        {"alive, worker byte", -6, {}, "viewer", 4, true, checkAlive},
        {"alive, unknown byte", -6, {}, "viewer", 9, true, checkAlive},
        {"alive, empty requester", -6, {}, "", 5, true, checkAlive},
        {"info before it was built",
         -5,
         {},
         "viewer",
         5,
         true,
         [](const FakeLogRecord& r) { EXPECT_FALSE(r.data.has_value()); }},
        {"text command, default reply", -4, kq::fakes::brokerwire::zlibDeflate("status"), "viewer",
         5, true, [](const FakeLogRecord& r) { EXPECT_EQ(inflated(r.data), "All Good"); }},
        {"text command, handler's reply", -4, kq::fakes::brokerwire::zlibDeflate("echo"), "viewer",
         5, true, [](const FakeLogRecord& r) { EXPECT_EQ(inflated(r.data), "echo back"); }},
        {"live watches",
         -3,
         {},
         "viewer",
         5,
         true,
         [](const FakeLogRecord& r) {
             std::vector<kq::fakes::brokerwire::Watch> watches;
             std::string error;
             ASSERT_TRUE(
                 kq::fakes::brokerwire::readLiveWatches(r.data.value_or(""), watches, error))
                 << error;
             ASSERT_EQ(watches.size(), 1u);
             EXPECT_EQ(watches[0].name, "Poll");
             EXPECT_EQ(watches[0].value, "1000");
             // This is the `Right` alignment set in the environment.
             EXPECT_EQ(watches[0].align, 2u);
         }},
        {"memory usage with handles", -2, kq::fakes::brokerwire::handleArray({1, 300}), "viewer", 5,
         true,
         [](const FakeLogRecord& r) {
             // Handle 1 matches no class and 300 matches `tPump`, so only that class's entry, with
             // its two captions, comes back.
             kq::fakes::brokerwire::MemoryUsage usage;
             std::string error;
             ASSERT_TRUE(kq::fakes::brokerwire::readMemoryUsage(r.data.value_or(""), usage, error))
                 << error;
             ASSERT_EQ(usage.entries.size(), 1u);
             EXPECT_EQ(usage.entries[0].className, "tPump");
             EXPECT_EQ(usage.entries[0].classHandle, 300u);
             EXPECT_EQ(usage.entries[0].instanceCount, 2);
             EXPECT_EQ(usage.entries[0].captions, (std::vector<std::string>{"left", "right"}));
             EXPECT_TRUE(usage.hasAllocatedBytes);
             EXPECT_GT(usage.allocatedBytes, 0);
         }},
        {"memory usage for other classes", -2, kq::fakes::brokerwire::handleArray({1}), "viewer", 5,
         true,
         [](const FakeLogRecord& r) {
             kq::fakes::brokerwire::MemoryUsage usage;
             std::string error;
             ASSERT_TRUE(kq::fakes::brokerwire::readMemoryUsage(r.data.value_or(""), usage, error))
                 << error;
             // The reply is still sent when no class matches, with an empty entry list.
             EXPECT_TRUE(usage.entries.empty());
         }},
        {"memory usage without handles",
         -2,
         {},
         "viewer",
         5,
         true,
         [](const FakeLogRecord& r) {
             kq::fakes::brokerwire::MemoryUsage usage;
             std::string error;
             ASSERT_TRUE(kq::fakes::brokerwire::readMemoryUsage(r.data.value_or(""), usage, error))
                 << error;
             EXPECT_EQ(usage.entries.size(), 1u);  // no handles: every class is asked about
             EXPECT_GT(usage.allocatedBytes, 0);
         }},
        {"unknown command 7", 7, {}, "viewer", 5, false, nullptr},
        {"unknown command -1", -1, {}, "viewer", 5, false, nullptr},
        {"unknown command -7", -7, {}, "viewer", 5, false, nullptr},
    };
    // The index makes each case's sentinel service name different.
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto replies = run(c, static_cast<int>(i));
        // Unanswered commands must leave no record for the service. The sentinel's reply having
        // arrived is what makes an empty list meaningful.
        if (!c.answered) {
            EXPECT_TRUE(replies.empty());
            continue;
        }
        // Every reply goes back on the same connection and echoes the command in `dataFormat`. It
        // also has level 3, no text, no class, no message data, and the transport's client id.
        ASSERT_EQ(replies.size(), 1u);
        const auto& r = replies[0];
        EXPECT_EQ(r.identity, identity);
        EXPECT_EQ(r.dataFormat, c.command);
        EXPECT_EQ(r.level, 3);
        EXPECT_EQ(r.messageText, "");
        EXPECT_EQ(r.logClass, "");
        EXPECT_FALSE(r.messageData.has_value());
        EXPECT_EQ(r.clientId, transport->ClientID());
        c.check(r);
    }
    // No command in the table asks to quit, so the hook must never have run.
    EXPECT_EQ(quits.load(), 0);
}

// The info text is set before the run, and the reply must carry it byte for byte, including the
// CRLF line ends.
TEST_F(Commands, InfoRequestAnswersTheLatestInfoText) {
    zorvLog::setLoggerInfoStr("!n=box (kq)\r\ncpu=box\r\n");
    const auto replies = run({"info", -5, {}, "viewer", 5, true, nullptr}, 0);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].data, "!n=box (kq)\r\ncpu=box\r\n");
}

// The logging client is started and the level lowered to Info so that the handler's own log lines
// are sent. The handler forwards the text to `zorv().jx7CmdIn`.
TEST_F(Commands, QuitIsHandedToTheUiAndAnsweredWithoutWaitingForIt) {
    // The UI hook only records the request, as a posted event would; the reply must not
    // depend on the UI thread ever running it.
    std::atomic<int> quits{0};
    kq::log::LogEnvironment environment;
    environment.ui.requestQuit = [&] { ++quits; };
    environment.transport = transport;
    kq::log::installLogEnvironment(environment);
    kq::log::startLoggingClient();
    zorvLog::SetLogLevel(TxLogLevel::Info);
    zorvLog::setOnJx7Cmd(
        [](const std::string& command, std::string& reply) { zorv().jx7CmdIn(command, reply); });

    const auto replies = run(
        {"quit", -4, kq::fakes::brokerwire::zlibDeflate("QUIT"), "viewer", 5, true, nullptr}, 0);
    ASSERT_EQ(replies.size(), 1u);
    // The reply is the default text, and the hook ran exactly once before the reply was checked.
    EXPECT_EQ(inflated(replies[0].data), "All Good");
    EXPECT_EQ(quits.load(), 1);
    // The handler's own lines, logged from the protocol thread, went out too.
    EXPECT_TRUE(broker.waitFor(
        [](const FakeLogRecord& r) { return r.messageText == "CommandIn QUIT"; }, 3s));
    EXPECT_TRUE(broker.waitFor(
        [](const FakeLogRecord& r) { return r.messageText == "Application.Terminate"; }, 3s));
    kq::log::stopLoggingClient();
}

// A viewer's text command is text: bytes in it that are not UTF-8 are replaced before the
// handler sees it, so the "CommandIn" record carries a UTF-8 string like every other.
TEST_F(Commands, TextCommandBytesThatAreNotUtf8AreReplacedBeforeTheyAreLogged) {
    kq::log::LogEnvironment environment;
    environment.transport = transport;
    kq::log::installLogEnvironment(environment);
    kq::log::startLoggingClient();
    zorvLog::SetLogLevel(TxLogLevel::Info);
    zorvLog::setOnJx7Cmd(
        [](const std::string& command, std::string& reply) { zorv().jx7CmdIn(command, reply); });

    // The literal is split because "\xffa" would be read as a single hex escape. "\xc3" followed
    // by "(" is an incomplete sequence, so each bad spot becomes one U+FFFD (EF BF BD) and the "("
    // survives.
    const std::string sent =
        "st\xff"
        "a\xc3(tus";
    const auto replies = run(
        {"not UTF-8", -4, kq::fakes::brokerwire::zlibDeflate(sent), "viewer", 5, true, nullptr}, 0);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(inflated(replies[0].data), "All Good");
    // `rfind` with position 0 tests for the "CommandIn " prefix.
    const auto logged = broker.waitFor(
        [](const FakeLogRecord& r) { return r.messageText.rfind("CommandIn ", 0) == 0; }, 3s);
    ASSERT_TRUE(logged);
    EXPECT_EQ(logged->messageText,
              "CommandIn st\xEF\xBF\xBD"
              "a\xEF\xBF\xBD(tus");
    kq::log::stopLoggingClient();
}

// Replies are records like any other: the kept-errors handler sees them (level Error, empty log
// class), so a class entry stored under the empty name keeps them.
TEST_F(Commands, RepliesPassTheKeptErrorsHandler) {
    // `reset` drops anything the empty-named entry kept before, and the count is taken before the
    // run so only this run's records are measured.
    tLogCFG& store = kq::log::logConfig();
    tLogClassCFG& entry = store.StoreEntry("", true, 5);
    entry.reset();
    store.setKeepErrors(true);
    const int before = store.ErrorCount();
    const auto replies = run({"alive", -6, {}, "viewer", 5, true, nullptr}, 0);
    // Keeping is switched off right after the run so that later tests do not add to the store.
    store.setKeepErrors(false);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(store.ErrorCount(), before + 2);  // the case's reply and the sentinel's
    const auto kept = entry.errors();
    ASSERT_EQ(kept.size(), 2u);
    // The first kept record is the case's reply: no text, level 3 and no class, matching the
    // fields the table test checks.
    EXPECT_EQ(kept[0]->Msg, "");
    EXPECT_EQ(kept[0]->Level, 3);
    EXPECT_EQ(kept[0]->ownerclass, "");
}

}  // namespace
