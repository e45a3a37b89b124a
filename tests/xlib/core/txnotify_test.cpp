/*
 * Checks txNotify, a list of handlers that are each called with a sender. Handlers are told apart
 * by object and code together, so duplicates and empty handlers are not added and removing an
 * empty one does nothing. Notify passes the given sender, or the owner when none or null is given.
 * A throwing handler is logged at error level and the others still run. Add, Remove and Notify may
 * also run from several threads at once.
 */
#include "xlib/core/txnotify.h"

#include <gtest/gtest.h>

#include <QObject>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/log_capture.h"

namespace {

// Records each sender it is called with; fail throws so the logging path can be checked.
struct Recorder {
    std::vector<QObject*> senders;
    void onNotify(QObject* sender) { senders.push_back(sender); }
    void onOther(QObject* sender) { senders.push_back(sender); }
    void fail(QObject*) { throw std::runtime_error("handler broke"); }
};

}  // namespace

TEST(txNotify, IgnoresDuplicatesAndUnassignedHandlers) {
    QObject owner;
    txNotify list(&owner);
    Recorder a, b;
    list.Add({&a, &Recorder::onNotify});
    // Adding the same object and method a second time keeps a single entry.
    list.Add({&a, &Recorder::onNotify});
    list.Add({&a, &Recorder::onOther});   // same object, other code
    list.Add({&b, &Recorder::onNotify});  // same code, other object
    // A default-constructed handler is ignored, so three entries remain.
    list.Add({});
    EXPECT_EQ(list.Subs().size(), 3u);

    list.Notify();
    // a is called twice, once through each of its two methods.
    EXPECT_EQ(a.senders, (std::vector<QObject*>{&owner, &owner}));
    EXPECT_EQ(b.senders, std::vector<QObject*>{&owner});

    list.Remove({&a, &Recorder::onOther});
    // Removing an empty handler is a no-op, leaving two entries.
    list.Remove({});
    EXPECT_EQ(list.Subs().size(), 2u);
    list.reset();
    EXPECT_TRUE(list.Subs().empty());
}

TEST(txNotify, PassesTheGivenSenderElseTheOwner) {
    QObject owner, other;
    txNotify list(&owner);
    Recorder r;
    list.Add({&r, &Recorder::onNotify});
    list.Notify(&other);
    // A null sender falls back to the owner.
    list.Notify(nullptr);
    EXPECT_EQ(r.senders, (std::vector<QObject*>{&other, &owner}));
}

TEST(txNotify, AFailingHandlerIsLoggedAndTheOthersStillRun) {
    LogCapture log;
    txNotify list;
    Recorder broken, after;
    list.Add({&broken, &Recorder::fail});
    list.Add({&after, &Recorder::onNotify});
    list.Notify();
    // after still ran, although broken threw before it.
    EXPECT_EQ(after.senders.size(), 1u);
    EXPECT_TRUE(log.has("txNotify", "txnotify.notify = handler broke",
                        static_cast<int>(TxLogLevel::Error)));
}

namespace {
std::atomic<int> gCalls{0};
void countCall(QObject*) {
    ++gCalls;
}
void otherCall(QObject*) {
    ++gCalls;
}
}  // namespace

TEST(txNotify, SafeToChangeAndNotifyFromSeveralThreads) {
    txNotify list;
    list.Add(&countCall);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&list, i] {
            for (int n = 0; n < 500; ++n) {
                if (i % 2 == 0) {
                    // Even threads add and remove otherCall while odd ones notify, so only
                    // countCall is left in the end; the two notifying threads alone make 2 × 500 =
                    // 1000 calls of it.
                    list.Add(&otherCall);
                    list.Remove(&otherCall);
                } else {
                    list.Notify();
                }
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(list.Subs().size(), 1u);
    EXPECT_GE(gCalls.load(), 1000);
}
