#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "zorv/transport/outgoing_queue.h"

namespace {

using kq::logtransport::OutgoingQueue;
using kq::logtransport::QueuedMessage;

QueuedMessage message(const std::string& payload) {
    return {.service = "svc", .payload = payload};
}

// Sent payloads come back to the callers empty, with their room, and only as many and as
// large as the bounds allow; a full queue hands over the dropped message's payload instead.
TEST(OutgoingQueue, SentAndDroppedPayloadsComeBackEmptyWithinTheBounds) {
    OutgoingQueue queue(2);
    EXPECT_TRUE(queue.push(message("a")).empty());  // nothing sent yet: no spare

    std::deque<QueuedMessage> taken;
    std::vector<std::string> sent;
    for (size_t i = 0; i < OutgoingQueue::kMaxSpares + 5; ++i) sent.emplace_back(100, 'p');
    sent.emplace_back(OutgoingQueue::kMaxSpareBytes + 1, 'L');
    queue.takeAll(taken, sent);
    EXPECT_TRUE(sent.empty());
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken.front().payload, "a");

    size_t spares = 0;
    for (;;) {
        const std::string spare = queue.push(message("b"));
        std::deque<QueuedMessage> ignored;
        queue.takeAll(ignored);  // keeps the queue below its cap
        if (spare.capacity() < 100) break;
        EXPECT_TRUE(spare.empty());
        ++spares;
    }
    EXPECT_EQ(spares, OutgoingQueue::kMaxSpares);

    queue.push(message("1"));
    queue.push(message(std::string(40, '2')));
    const std::string dropped = queue.push(message("3"));  // the cap drops "1"
    EXPECT_TRUE(dropped.empty());
    EXPECT_EQ(queue.dropped(), 1u);
    const std::string next = queue.push(message("4"));  // drops the 40 bytes, hands their room
    EXPECT_TRUE(next.empty());
    EXPECT_GE(next.capacity(), 40u);
    taken.clear();
    queue.takeAll(taken);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken.front().payload, "3");
    EXPECT_EQ(taken.front().droppedBefore, 2u);
}

}  // namespace
