// The OS names of the threads this library starts, as /proc/self/task/*/comm shows them.
#include "support/thread_names.h"

#include <gtest/gtest.h>

#include <string>

#include "support/wait_until.h"
#include "xlib/core/loop_thread.h"
#include "xlib/core/thread_manager.h"

using namespace std::chrono_literals;

// A loop thread that passes until it is killed; named by its class unless given a name.
class UnnamedLooper : public TXLoopThread {
    Q_OBJECT
public:
    explicit UnnamedLooper(Construct c) : TXLoopThread(c, true) {
        setSleepStep(1ms);
        setWaitMS(1000);
    }
};

class NamedLooper : public UnnamedLooper {
    Q_OBJECT
public:
    explicit NamedLooper(Construct c) : UnnamedLooper(c) { setOsName("a long name for a looper"); }
};

namespace {

// The OS name of a started loop thread, once its body runs.
template <class Thread>
std::string osNameOfRunning() {
    auto* t = TXLoopThread::create<Thread>();
    t->Start();
    EXPECT_TRUE(waitUntil([&] { return t->LoopCount() > 0; }));
    const std::string name = threadName(t->Thread().ThreadId());
    EXPECT_TRUE(txthread::Free(t, 5s));
    return name;
}

bool anyThreadNamed(const std::string& name) {
    return countThreadsNamed(name) > 0;
}

}  // namespace

TEST(ThreadNames, ALoopThreadIsNamedByItsClassUnlessItGivesAName) {
    EXPECT_EQ(osNameOfRunning<UnnamedLooper>(), "UnnamedLooper");
    // Linux keeps 15 bytes of a name.
    EXPECT_EQ(osNameOfRunning<NamedLooper>(), "a long name for");
}

TEST(ThreadNames, TheThreadManagerRunsAsThreadManager) {
    EXPECT_FALSE(anyThreadNamed("thread manager"));
    kq::core::startThreadManager();
    EXPECT_TRUE(waitUntil([] { return anyThreadNamed("thread manager"); }));
    kq::core::shutdownThreadManager();
    EXPECT_TRUE(waitUntil([] { return !anyThreadNamed("thread manager"); }));
}

#include "thread_names_test.moc"
