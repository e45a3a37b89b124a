#include "zorv/transport/outgoing_queue.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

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

namespace {

// Past the cap the newest messages stay, in order, and the first one left carries the count
// of all dropped before it, whatever the cap.
TEST(OutgoingQueue, FullQueueKeepsTheNewestInOrder) {
    for (const size_t cap : {1u, 2u, 5u, 8u}) {
        OutgoingQueue queue(cap);
        const size_t pushed = 3 * cap + 4;
        for (size_t i = 0; i < pushed; ++i) queue.push(message(std::to_string(i)));
        EXPECT_EQ(queue.size(), cap);
        std::deque<QueuedMessage> taken;
        queue.takeAll(taken);
        ASSERT_EQ(taken.size(), cap) << cap;
        for (size_t i = 0; i < cap; ++i) {
            EXPECT_EQ(taken[i].payload, std::to_string(pushed - cap + i)) << cap;
            EXPECT_EQ(taken[i].droppedBefore, i == 0 ? pushed - cap : 0u) << cap;
        }
        EXPECT_EQ(queue.dropped(), pushed - cap);
        EXPECT_EQ(queue.size(), 0u);
    }
}

}  // namespace
