#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "base/stkBackgroundTasks.h"

namespace {

// A thread that holds a task until asked to stop, then lingers before it lets go, as a run thread
// finishing its current step would. (The lingering is the work waited for, not a limit.)
class LingeringThread {
  public:
    explicit LingeringThread(std::chrono::milliseconds linger) {
        m_thread = std::thread([this, linger]() {
            stkBackgroundTask task([this]() { m_stopRequested.store(true); });
            m_registered.store(true);
            while (!m_stopRequested.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(linger);
            m_finishedWork.store(true);
        });
        while (!m_registered.load()) std::this_thread::yield();
    }
    ~LingeringThread() {
        if (m_thread.joinable()) m_thread.join();
    }

    bool FinishedWork() const { return m_finishedWork.load(); }
    bool StopRequested() const { return m_stopRequested.load(); }

  private:
    std::thread m_thread;
    std::atomic<bool> m_registered{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_finishedWork{false};
};

class BackgroundTasks : public ::testing::Test {
  protected:
    void TearDown() override { stkBackgroundTasks::Reopen(); }
};

}  // namespace

TEST_F(BackgroundTasks, StopAllAndWaitReturnsOnlyAfterEveryTaskHasGone) {
    LingeringThread first(std::chrono::milliseconds(30));
    LingeringThread second(std::chrono::milliseconds(60));
    EXPECT_EQ(stkBackgroundTasks::Count(), 2);

    stkBackgroundTasks::StopAllAndWait();

    EXPECT_TRUE(first.StopRequested());
    EXPECT_TRUE(second.StopRequested());
    EXPECT_TRUE(first.FinishedWork());
    EXPECT_TRUE(second.FinishedWork());
    EXPECT_EQ(stkBackgroundTasks::Count(), 0);
}

TEST_F(BackgroundTasks, TaskOfTheCallingThreadIsAskedToStopButNotWaitedFor) {
    // Clean-up run from an exception hook on a run thread must not wait for that thread.
    bool stopAsked = false;
    stkBackgroundTask own([&stopAsked]() { stopAsked = true; });
    stkBackgroundTasks::StopAllAndWait();
    EXPECT_TRUE(stopAsked);
    EXPECT_EQ(stkBackgroundTasks::Count(), 1);
}

TEST_F(BackgroundTasks, TaskRegisteredWhileStoppingIsAskedToStopAtOnce) {
    stkBackgroundTasks::StopAllAndWait();
    bool stopAsked = false;
    {
        stkBackgroundTask late([&stopAsked]() { stopAsked = true; });
        EXPECT_TRUE(stopAsked);
    }
    stkBackgroundTasks::Reopen();
    stopAsked = false;
    stkBackgroundTask normal([&stopAsked]() { stopAsked = true; });
    EXPECT_FALSE(stopAsked);
}

TEST_F(BackgroundTasks, WaitingWithNoTaskReturnsAtOnce) {
    stkBackgroundTasks::StopAllAndWait();
    EXPECT_EQ(stkBackgroundTasks::Count(), 0);
}
