/*
 * Exercises sendMultipart and recvMultipart over a real DEALER–ROUTER pair on a loopback TCP port.
 * Frames, including empty ones and embedded NULs, arrive whole and in order. A message over the
 * receive limits is reported TooLarge and consumed, so the next one reads cleanly. A nonblocking
 * receive on an empty socket reports WouldBlock and clears the output, and a send queue capped at
 * two messages stops a nonblocking send from returning Sent.
 */
#include "platform/zmq/multipart.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kq::zmq::Frames;
using kq::zmq::RecvResult;
using kq::zmq::SendResult;

class MultipartPair : public testing::Test {
protected:
    void SetUp() override {
        // A linger of 0 keeps socket close from waiting on undelivered messages when the fixture
        // ends.
        router.set(::zmq::sockopt::linger, 0);
        dealer.set(::zmq::sockopt::linger, 0);
        // The port "*" lets the system pick a free port, and last_endpoint reads the chosen
        // address back for the dealer.
        router.bind("tcp://127.0.0.1:*");
        dealer.connect(router.get(::zmq::sockopt::last_endpoint));
    }

    // Blocking receive on the router with a bound, so a lost message fails instead of hanging.
    RecvResult receiveOnRouter(Frames& out) {
        router.set(::zmq::sockopt::rcvtimeo, 5000);
        return kq::zmq::recvMultipart(router, out, false);
    }

    ::zmq::context_t ctx;
    ::zmq::socket_t router{ctx, ::zmq::socket_type::router};
    ::zmq::socket_t dealer{ctx, ::zmq::socket_type::dealer};
};

TEST_F(MultipartPair, FramesArriveWhole) {
    const Frames sent{"", "\x05", "svc", std::string("\x00payload", 8), "chk!"};
    ASSERT_EQ(kq::zmq::sendMultipart(dealer, sent, true), SendResult::Sent);
    Frames got;
    ASSERT_EQ(receiveOnRouter(got), RecvResult::Received);
    // The ROUTER puts the sender's identity frame in front, so five sent frames arrive as six.
    ASSERT_EQ(got.size(), 6u);  // routing identity in front
    EXPECT_EQ(Frames(got.begin() + 1, got.end()), sent);
}

TEST_F(MultipartPair, OversizedMessageIsDrainedAndTheNextOneReadsCleanly) {
    // Ten frames exceed maxFrames of 4. The next message is two frames plus the identity, three in
    // all, which fits both limits.
    ASSERT_EQ(kq::zmq::sendMultipart(dealer, Frames(10, "x"), false), SendResult::Sent);
    ASSERT_EQ(kq::zmq::sendMultipart(dealer, Frames{"a", "b"}, false), SendResult::Sent);
    router.set(::zmq::sockopt::rcvtimeo, 5000);
    Frames got;
    EXPECT_EQ(kq::zmq::recvMultipart(router, got, false, {.maxFrames = 4, .maxBytes = 100}),
              RecvResult::TooLarge);
    EXPECT_TRUE(got.empty());
    ASSERT_EQ(kq::zmq::recvMultipart(router, got, false, {.maxFrames = 4, .maxBytes = 100}),
              RecvResult::Received);
    EXPECT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1], "a");
}

TEST_F(MultipartPair, EmptyReceiveWouldBlock) {
    Frames got{"stale"};
    EXPECT_EQ(kq::zmq::recvMultipart(router, got, true), RecvResult::WouldBlock);
    EXPECT_TRUE(got.empty());
}

TEST(Multipart, FullQueueAnswersWouldBlockWithoutSendingPart) {
    ::zmq::context_t ctx;
    ::zmq::socket_t dealer{ctx, ::zmq::socket_type::dealer};
    dealer.set(::zmq::sockopt::linger, 0);
    dealer.set(::zmq::sockopt::sndhwm, 2);
    dealer.set(::zmq::sockopt::immediate, 0);
    // With immediate off, messages queue for a connection that never comes up, and sndhwm 2 caps
    // that queue, so the loop ends well before 100.
    dealer.connect("tcp://127.0.0.1:1");  // nobody listens: messages stay queued
    int sent = 0;
    while (sent < 100 &&
           kq::zmq::sendMultipart(dealer, Frames{"", "x", "y"}, true) == SendResult::Sent)
        ++sent;
    EXPECT_GE(sent, 1);
    EXPECT_LT(sent, 100);
}

}  // namespace
