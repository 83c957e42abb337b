/*
 * Pins down how engine::UiTaskQueue hands tasks to one thread: Post queues a task and calls the
 * waker, RunQueued runs what is waiting on the caller's thread, and Shutdown ends both. The first
 * three tests stay on one thread, so their counts are exact. The last two post from several
 * threads and join them before checking results.
 */
#include "engine/ui_task_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(UiTaskQueue, WakesOncePerTaskAndRunsInOrder) {
  engine::UiTaskQueue queue;
  int wakes = 0;
  queue.SetWaker([&] { ++wakes; });
  std::vector<int> ran;
  for (int i = 0; i < 3; ++i) queue.Post([&ran, i] { ran.push_back(i); });
  EXPECT_EQ(wakes, 3);
  queue.RunQueued();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  queue.RunQueued();  // a wake-up that finds the list empty does nothing
  EXPECT_EQ(ran.size(), 3u);
}

TEST(UiTaskQueue, TaskPostedWhileRunningWaitsForItsOwnWakeUp) {
  engine::UiTaskQueue queue;
  std::vector<int> ran;
  // No waker is set, so Post must also work without one.
  queue.Post([&] {
    ran.push_back(1);
    queue.Post([&] { ran.push_back(2); });
  });
  queue.RunQueued();
  EXPECT_EQ(ran, std::vector<int>{1});
  queue.RunQueued();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(UiTaskQueue, ShutdownDropsQueuedAndLaterTasks) {
  engine::UiTaskQueue queue;
  int ran = 0;
  int wakes = 0;
  queue.SetWaker([&] { ++wakes; });
  queue.Post([&] { ++ran; });
  queue.Shutdown();
  queue.Post([&] { ++ran; });
  queue.RunQueued();
  EXPECT_EQ(ran, 0);
  // The one wake comes from the Post before Shutdown.
  EXPECT_EQ(wakes, 1);
}

TEST(UiTaskQueue, KeepsEachThreadsOrderUnderConcurrentPosts) {
  engine::UiTaskQueue queue;
  constexpr int kThreads = 8;
  constexpr int kPerThread = 500;
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // t and i are copied because the task runs after the posting thread has ended; seen needs no
      // lock, as only RunQueued below fills it.
      for (int i = 0; i < kPerThread; ++i) queue.Post([&, t, i] { seen[t].push_back(i); });
    });
  }
  for (auto& th : threads) th.join();
  queue.RunQueued();
  for (const auto& s : seen) {
    // ASSERT stops the test here, keeping s[i] within range.
    ASSERT_EQ(s.size(), static_cast<size_t>(kPerThread));
    for (int i = 0; i < kPerThread; ++i) EXPECT_EQ(s[i], i);
  }
}

}  // namespace

namespace {

// The waker stands for posting to the window: once Shutdown has returned (the window is being
// destroyed), no post may reach it any more, whatever other threads are doing.
TEST(UiTaskQueue, NoWakeUpReachesTheWindowAfterShutdown) {
  for (int round = 0; round < 50; ++round) {
    engine::UiTaskQueue queue;
    std::atomic<bool> window_gone{false};
    std::atomic<int> late_wakes{0};
    queue.SetWaker([&] {
      if (window_gone) ++late_wakes;
    });
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
      posters.emplace_back([&] {
        for (int i = 0; i < 200; ++i) queue.Post([] {});
      });
    }
    queue.Shutdown();
    // Set only after Shutdown returns, since wakes during it are still allowed.
    window_gone = true;
    for (auto& p : posters) p.join();
    EXPECT_EQ(late_wakes, 0);
  }
}

}  // namespace
