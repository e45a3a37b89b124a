/*
 * Checks that a command request is read as a requester frame followed by a command record. A third
 * frame does not stop parsing, and an empty requester is accepted; a missing or undecodable record
 * throws DecodeError.
 */
#include "zorv/wire/log_command_request.h"

#include <gtest/gtest.h>

#include "fakes/hex_bytes.h"
#include "platform/protobuf/pb_reader.h"

namespace {

using kq::fakes::fromHex;

TEST(LogCommandRequest, ReadsRequesterAndRecord) {
    const auto r = kq::logwire::parseLogCommandRequest({"viewer", fromHex("08 0B")});
    EXPECT_EQ(r.requester, "viewer");
    EXPECT_EQ(r.command.Command, -6);

    const auto empty = kq::logwire::parseLogCommandRequest({"", fromHex("08 03"), "extra"});
    EXPECT_EQ(empty.requester, "");
    EXPECT_EQ(empty.command.Command, -2);
}

// Each of the three bodies lacks the record frame or holds bytes with a bad wire type, and all
// must throw.
TEST(LogCommandRequest, MissingOrBadRecordFails) {
    using kq::zmq::Frames;
    for (const Frames& body : {Frames{}, Frames{"viewer"}, Frames{"viewer", fromHex("08 0B 1B")}})
        EXPECT_THROW(kq::logwire::parseLogCommandRequest(body), kq::pb::DecodeError);
}

}  // namespace
