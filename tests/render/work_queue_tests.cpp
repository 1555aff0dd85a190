// The work queue behind hyhost's encoder and PNG writer: jobs in order on
// one thread, never more in flight than the limit, and after a failure the
// first failure in order is the one reported and later jobs are not run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "work_queue.h"

namespace {

using namespace std::chrono_literals;

TEST(WorkQueue, OneThreadRunsJobsInOrderAndFourNeverExceedTheLimit) {
    std::vector<int> order;
    {
        WorkQueue queue(1, 2, "test-order");
        std::string error;
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(queue.Submit([&order, i](std::string&) { return order.push_back(i), true; },
                                     error));
        ASSERT_TRUE(queue.Wait(error)) << error;
    }
    for (int i = 0; i < 50; ++i) ASSERT_EQ(order[size_t(i)], i);

    std::atomic<int> running{0}, most{0};
    WorkQueue queue(4, 3, "test-limit");
    std::string error;
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(queue.Submit(
            [&](std::string&) {
                const int now = ++running;
                for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
                }
                std::this_thread::sleep_for(1ms);
                --running;
                return true;
            },
            error));
    ASSERT_TRUE(queue.Wait(error));
    EXPECT_LE(most.load(), 3);
    EXPECT_GE(most.load(), 2) << "the threads never ran side by side";
}

TEST(WorkQueue, TheFirstFailureInOrderIsReportedAndLaterJobsAreDropped) {
    // Job 1 fails late, job 2 fails at once: job 1's failure is the one said,
    // also to the Submit that comes after them both.
    WorkQueue queue(2, 2, "test-fail");
    std::string error;
    std::atomic<bool> laterRan{false};
    ASSERT_TRUE(queue.Submit(
        [](std::string& why) {
            std::this_thread::sleep_for(30ms), why = "first";
            return false;
        },
        error));
    ASSERT_TRUE(queue.Submit(
        [](std::string& why) {
            why = "second";
            return false;
        },
        error));
    std::this_thread::sleep_for(5ms);  // the second has failed by now, the first not yet
    EXPECT_FALSE(queue.Submit([&](std::string&) { return laterRan = true; }, error));
    EXPECT_EQ(error, "first");
    error.clear();
    EXPECT_FALSE(queue.Wait(error));
    EXPECT_EQ(error, "first");
    EXPECT_FALSE(laterRan);
}

// Idle work runs a step at a time while no job waits, never beside a job of
// the one thread, keeps the jobs' order, and ends when it says it is done.
TEST(WorkQueue, IdleStepsRunBetweenJobsUntilTheyAreDone) {
    std::atomic<int> steps{0};
    std::atomic<bool> inJob{false}, overlapped{false};
    std::vector<int> order;
    WorkQueue queue(1, 2, "test-idle", [&] {
        if (inJob) overlapped = true;
        std::this_thread::sleep_for(100us);
        return ++steps < 40;
    });
    std::string error;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(queue.Submit(
            [&, i](std::string&) {
                inJob = true;
                order.push_back(i);
                std::this_thread::sleep_for(50us);
                inJob = false;
                return true;
            },
            error));
        std::this_thread::sleep_for(300us);  // a gap for idle steps
    }
    ASSERT_TRUE(queue.Wait(error)) << error;
    for (auto waited = 0ms; steps < 40 && waited < 5s; waited += 1ms)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(steps.load(), 40) << "the idle work stopped before it was done, or ran on after";
    EXPECT_FALSE(overlapped);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[size_t(i)], i);
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(steps.load(), 40) << "idle work ran after it said it was done";
}

}  // namespace
