// Work queued from another thread runs on the main thread when the main thread serves the queue.
#include "win32/kernel/ui_executor.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace platform::win32;

TEST(UiExecutor, TaskFromAnotherThreadRunsOnTheMainThread)
{
    ASSERT_TRUE(is_main_thread());
    std::atomic<bool> ran_on_main{false};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        EXPECT_FALSE(is_main_thread());
        run_on_ui_thread([&] { ran_on_main = is_main_thread(); });
        finished = true;
    });
    while (!finished)
        wait_and_serve_ui_tasks(50);
    worker.join();
    EXPECT_TRUE(ran_on_main);
}

TEST(UiExecutor, MainThreadRunsItsOwnTaskAtOnce)
{
    int runs = 0;
    run_on_ui_thread([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(serve_ui_tasks(), 0);
}
