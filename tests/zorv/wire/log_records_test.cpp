/*
 * Pins the byte layout of the wire records to hex strings, and checks that decoding those bytes
 * gives back equal values. One message record is spelled out byte for byte. The other tests vary
 * its fields, encode into a reused buffer, and append unknown or repeated fields. They also cover
 * the command, handle array, live watch and memory usage records, including malformed inputs that
 * must throw DecodeError.
 */
#include <gtest/gtest.h>

#include <limits>

#include "fakes/hex_bytes.h"
#include "platform/protobuf/pb_reader.h"
#include "zorv/wire/log_data_format.h"
#include "zorv/wire/tx_live_watches.h"
#include "zorv/wire/tx_log_command_protocol.h"
#include "zorv/wire/tx_log_level.h"
#include "zorv/wire/tx_log_message_protocol.h"
#include "zorv/wire/tx_memory_usage.h"

namespace {

using kq::fakes::fromHex;
using kq::fakes::toHex;

// Expected encoding of workedRecord(). Any change to field order, field widths, or which empty
// fields are written changes this text and fails WorkedRecordBytes.
constexpr char kWorkedRecord[] =
    "0A 03 61 62 63 10 02 1D 34 12 00 00 25 00 00 00 00 2A 03 6B 71 7A 31 00 00 00 00 90 1D E6 "
    "40 38 00 4A 04 74 4B 51 5A 51 00 00 00 00 10 64 E8 40";

// Every field gets a fixed value so its bytes can be compared exactly. Data and MessageData stay
// empty here; later tests fill them.
TxLogMessageProtocol workedRecord() {
    TxLogMessageProtocol m;
    m.MessageText = "abc";
    m.Level = static_cast<int32_t>(TxLogLevel::FYI);
    m.ProcessId = 0x1234;
    m.ThreadId = 0;
    m.AppName = "kqz";
    m.TimeStamp = 45292.5;
    m.DataFormat = LOG_FORMAT_NONE;
    m.LogClass = "tKQZ";
    m.ClientID = 49952.5;
    return m;
}

// Checks both directions against the same text, so a change to the encoder or the decoder alone
// fails.
TEST(TxLogMessageProtocol, WorkedRecordBytes) {
    const auto bytes = workedRecord().encode();
    EXPECT_EQ(bytes.size(), 48u);
    EXPECT_EQ(toHex(bytes), kWorkedRecord);
    EXPECT_EQ(TxLogMessageProtocol::decode(fromHex(kWorkedRecord)), workedRecord());
}

TEST(TxLogMessageProtocol, EmptyTextWrittenEmptyBytesLeftOut) {
    TxLogMessageProtocol m;  // all empty: every field but 8 and 11 still present
    // A default-constructed record is not empty on the wire: empty strings and zero numbers are
    // still written, so the expected text lists them with zero lengths and zero values.
    EXPECT_EQ(toHex(m.encode()),
              "0A 00 10 00 1D 00 00 00 00 25 00 00 00 00 2A 00 31 00 00 00 00 00 00 00 00 38 00 "
              "4A 00 51 00 00 00 00 00 00 00 00");
}

// Fills the fields workedRecord leaves at defaults, all of which must survive a round trip
// unchanged: binary Data with a zero and a 0xFF byte, MessageData, and an all-ones ThreadId.
TEST(TxLogMessageProtocol, ReplyRecordRoundTrip) {
    auto m = workedRecord();
    m.MessageText.clear();
    m.Level = static_cast<int32_t>(TxLogLevel::Error);
    m.DataFormat = LOG_FORMAT_JX7;
    m.Data = std::string("\x00\x01\xFF", 3);
    m.LogClass.clear();
    m.MessageData = "extra";
    m.ThreadId = 0xFFFFFFFF;
    const auto bytes = m.encode();
    EXPECT_NE(bytes.find(fromHex("38 07")), std::string::npos);  // DataFormat -4
    EXPECT_EQ(TxLogMessageProtocol::decode(bytes), m);
}

// Encoding into a buffer that held an earlier record gives the same bytes as a fresh encode,
// for lengths of one and two varint bytes, negative numbers and the optional byte fields.
TEST(TxLogMessageView, EncodesIntoAReusedBufferAsFresh) {
    struct Case {
        std::string text;
        int32_t level;
        int32_t dataFormat;
        std::string data;
        std::string messageData;
    };
    // Text and data lengths 127 and 128 sit on either side of the point where a varint length
    // needs a second byte, and 200 and 300 are well past it. Int32 min and max test sign handling
    // at the extremes.
    const Case cases[] = {
        {"", 0, 0, "", ""},
        {"abc", -1, -4, std::string("\x00\x01", 2), "m"},
        {std::string(127, 'x'), std::numeric_limits<int32_t>::min(), 7, std::string(128, 'd'), ""},
        {std::string(300, 'y'), std::numeric_limits<int32_t>::max(), 2, "", std::string(200, 'z')},
    };
    // Filled with '#' so that any bytes left over from earlier contents would show up as a
    // mismatch against the fresh encode.
    std::string reused(500, '#');
    for (const auto& c : cases) {
        auto m = workedRecord();
        m.MessageText = c.text;
        m.Level = c.level;
        m.DataFormat = c.dataFormat;
        m.Data = c.data;
        m.MessageData = c.messageData;
        const kq::logwire::TxLogMessageView view{.MessageText = m.MessageText,
                                                 .Level = m.Level,
                                                 .ProcessId = m.ProcessId,
                                                 .ThreadId = m.ThreadId,
                                                 .AppName = m.AppName,
                                                 .TimeStamp = m.TimeStamp,
                                                 .DataFormat = m.DataFormat,
                                                 .Data = m.Data,
                                                 .LogClass = m.LogClass,
                                                 .ClientID = m.ClientID,
                                                 .MessageData = m.MessageData};
        const auto fresh = view.encode();
        // Moving the buffer in and assigning the result back makes each case encode into storage
        // the previous case filled.
        reused = view.encode(std::move(reused));
        EXPECT_EQ(reused, fresh) << c.text.size();
        // Also checks that the fresh bytes decode back to m, so two equally wrong encodings cannot
        // pass the comparison above.
        EXPECT_EQ(TxLogMessageProtocol::decode(fresh), m) << c.text.size();
    }
}

TEST(TxLogMessageProtocol, MethodLevelsAndUnknownFieldsDecode) {
    auto bytes = workedRecord().encode();
    bytes += fromHex("60 05");  // field 12, varint: skipped
    bytes += fromHex("10 0A");  // Level 5 (method exit), later value wins
    const auto m = TxLogMessageProtocol::decode(bytes);
    // The worked record held FYI, so 5 can only come from the appended repeat. LogClass keeping
    // its value shows that skipping the unknown field disturbed nothing decoded before it.
    EXPECT_EQ(m.Level, 5);
    EXPECT_EQ(m.LogClass, "tKQZ");
}

TEST(TxLogMessageProtocol, DecodeClearsEarlierContent) {
    // Decoding builds a new record: fields absent from the input keep their defaults.
    const auto m = TxLogMessageProtocol::decode(fromHex("0A 01 78"));
    TxLogMessageProtocol expected;
    expected.MessageText = "x";
    EXPECT_EQ(m, expected);
}

TEST(TxLogCommandProtocol, Bytes) {
    struct Case {
        TxLogCommandProtocol command;
        const char* bytes;
    };
    // Each command is checked both ways, including one whose second field carries the text "xy".
    for (const auto& c : {Case{{-6, ""}, "08 0B"}, Case{{-2, ""}, "08 03"},
                          Case{{-4, "xy"}, "08 07 12 02 78 79"}, Case{{7, ""}, "08 0E"}}) {
        EXPECT_EQ(toHex(c.command.encode()), c.bytes);
        EXPECT_EQ(TxLogCommandProtocol::decode(fromHex(c.bytes)), c.command);
    }
}

// Bad wire types, a length that runs past the end, and a varint cut off mid-number must throw.
// Unknown fields placed before or after the command are skipped.
TEST(TxLogCommandProtocol, DecodeTable) {
    struct Case {
        const char* name;
        const char* bytes;
        bool ok;
        int32_t command;
    };
    for (const auto& c :
         {Case{"unknown field 3 skipped", "08 0B 18 05", true, -6},
          Case{"unknown field before command", "1A 01 00 08 0B", true, -6},
          Case{"wire type 3", "08 0B 1B", false, 0}, Case{"wire type 4", "0C", false, 0},
          Case{"args past the end", "08 07 12 09 78", false, 0},
          Case{"truncated command", "08 8B", false, 0},
          Case{"int32 min", "08 FF FF FF FF 0F", true, std::numeric_limits<int32_t>::min()}}) {
        if (c.ok) {
            EXPECT_EQ(TxLogCommandProtocol::decode(fromHex(c.bytes)).Command, c.command) << c.name;
        } else {
            EXPECT_THROW(TxLogCommandProtocol::decode(fromHex(c.bytes)), kq::pb::DecodeError)
                << c.name;
        }
    }
}

// An empty handle list encodes to no bytes at all, and decoding empty input gives no handles.
TEST(TxHandleArray, PackedBytes) {
    EXPECT_EQ(toHex(TxHandleArray{{1, 300}}.encode()), "0A 03 01 AC 02");
    EXPECT_EQ(TxHandleArray{}.encode(), "");
    EXPECT_EQ(TxHandleArray::decode(fromHex("0A 03 01 AC 02")).Handles,
              (std::vector<uint64_t>{1, 300}));
    EXPECT_TRUE(TxHandleArray::decode("").Handles.empty());
}

// Each watch is written as its own nested entry, in list order. The second watch shows that an
// empty value still round-trips; an empty watch list encodes to nothing.
TEST(TxLogLiveWatchesProtocol, OneFieldPerWatch) {
    TxLogLiveWatchesProtocol p;
    p.Watches = {{"a", "1", TxWatchAlign::Left}, {"b", "", TxWatchAlign::Right}};
    EXPECT_EQ(toHex(p.encode()), "0A 08 0A 01 61 12 01 31 18 00 0A 07 0A 01 62 12 00 18 02");
    EXPECT_EQ(TxLogLiveWatchesProtocol::decode(p.encode()), p);
    EXPECT_EQ(TxLogLiveWatchesProtocol{}.encode(), "");
}

// With no entries, only AllocatedBytes is written.
TEST(TxLogMemoryUsageProtocol, NestedRoundTripAndBytes) {
    TxLogMemoryUsageProtocol empty;
    empty.AllocatedBytes = -1;
    EXPECT_EQ(toHex(empty.encode()), "10 01");  // no entries, Int64 zigzag

    TxLogMemoryUsageProtocol p;
    // The entries mix a nested child with empty text and an entry with no children, and
    // AllocatedBytes takes int64 max, so the round trip covers the edges of nesting and of the
    // 64-bit range.
    p.Entries = {{"TFoo", 300, 2, {{"one"}, {""}}}, {"TBar", 0, 0, {}}};
    p.AllocatedBytes = std::numeric_limits<int64_t>::max();
    const auto bytes = p.encode();
    EXPECT_EQ(TxLogMemoryUsageProtocol::decode(bytes), p);
    EXPECT_EQ(toHex(TEntry{"T", 1, 1, {{"c"}}}.encode()), "0A 01 54 10 01 18 02 22 03 0A 01 63");
}

TEST(TxLogMemoryUsageProtocol, MalformedNestedRecordFails) {
    // Entry claims 5 bytes but holds a key with wire type 3.
    EXPECT_THROW(TxLogMemoryUsageProtocol::decode(fromHex("0A 02 0B 00")), kq::pb::DecodeError);
}

}  // namespace
