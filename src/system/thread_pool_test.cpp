/*
 * Tests ThreadPool and is_done with small tasks. They cover values and errors read through shared
 * futures, every worker running at once, a task held back by a latch, and shutdown finishing every
 * queued task.
 */
#include "system/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <stdexcept>
#include <string>

namespace tolve {
namespace {

TEST(ThreadPoolTest, ResultsGiveValuesAndErrors) {
  ThreadPool pool(2);
  auto value = pool.submit([] { return std::string("done"); });
  auto error = pool.submit([]() -> int { throw std::runtime_error("broken"); });
  EXPECT_EQ(value.get(), "done");
  // A shared_future can be read again; a plain future could not.
  EXPECT_EQ(value.get(), "done");  // read as often as asked
  EXPECT_THROW(error.get(), std::runtime_error);
  EXPECT_TRUE(is_done(error));
}

// Each task waits for all the others to start: with fewer workers than
// tasks, the pool would never finish.
TEST(ThreadPoolTest, EveryWorkerRunsATaskAtOnce) {
  constexpr int kWorkers = 5;
  // The count equals the worker count, so no task passes arrive_and_wait until all of them are
  // running.
  std::latch all_started(kWorkers);
  ThreadPool pool(kWorkers);
  std::vector<std::shared_future<int>> results;
  for (int i = 0; i < kWorkers; ++i) {
    results.push_back(pool.submit([&all_started, i] {
      all_started.arrive_and_wait();
      return i;
    }));
  }
  for (int i = 0; i < kWorkers; ++i) EXPECT_EQ(results[i].get(), i);
}

TEST(ThreadPoolTest, UnfinishedTaskIsNotDone) {
  // The task blocks until count_down, so it cannot be done when is_done is checked.
  std::latch release(1);
  ThreadPool pool(1);
  auto result = pool.submit([&release] {
    release.wait();
    return 1;
  });
  EXPECT_FALSE(is_done(result));
  release.count_down();
  EXPECT_EQ(result.get(), 1);
}

TEST(ThreadPoolTest, ShuttingDownWaitsForEveryTask) {
  std::atomic<int> finished = 0;
  {
    // Six 10 ms tasks on two workers are still queued when the pool is destroyed at the end of
    // this block.
    ThreadPool pool(2);
    for (int i = 0; i < 6; ++i) {
      pool.submit([&finished] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ++finished;
      });
    }
  }
  // Six means shutdown ran every queued task and dropped none.
  EXPECT_EQ(finished, 6);
}

}  // namespace
}  // namespace tolve
