#include "messaging/ui_task_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/gate.h"

namespace {

TEST(UiTaskQueue, WakesOncePerTaskAndRunsInOrder) {
  messaging::UiTaskQueue queue;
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
  messaging::UiTaskQueue queue;
  std::vector<int> ran;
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
  messaging::UiTaskQueue queue;
  int ran = 0;
  int wakes = 0;
  queue.SetWaker([&] { ++wakes; });
  queue.Post([&] { ++ran; });
  queue.Shutdown();
  queue.Post([&] { ++ran; });
  queue.RunQueued();
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(wakes, 1);
}

TEST(UiTaskQueue, KeepsEachThreadsOrderUnderConcurrentPosts) {
  messaging::UiTaskQueue queue;
  constexpr int kThreads = 8;
  constexpr int kPerThread = 500;
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) queue.Post([&, t, i] { seen[t].push_back(i); });
    });
  }
  for (auto& th : threads) th.join();
  queue.RunQueued();
  for (const auto& s : seen) {
    ASSERT_EQ(s.size(), static_cast<size_t>(kPerThread));
    for (int i = 0; i < kPerThread; ++i) {
      EXPECT_EQ(s[i], i);
    }
  }
}

}  // namespace

namespace {

using Seam = messaging::UiTaskQueue::Seam;

// The waker stands for posting to the window: once Shutdown has returned (the window is being
// destroyed), no wake-up may reach it any more. A poster is held after it has read the waker and
// before it calls it; Shutdown then either waits for that wake-up or returns before it, and the
// held poster is let go only when one of the two has happened.
TEST(UiTaskQueue, NoWakeUpReachesTheWindowAfterShutdown) {
  messaging::UiTaskQueue queue;
  std::atomic<bool> window_gone{false};
  std::atomic<int> wakes{0}, late_wakes{0};
  queue.SetWaker([&] { ++(window_gone ? late_wakes : wakes); });
  test_support::Gate held;           // the poster, between reading the waker and calling it
  test_support::Gate shutdown_seen;  // Shutdown waits for the wake-up, or has returned
  queue.SetSeamHook([&](Seam seam) {
    if (seam == Seam::kBeforeWake) held.Pass();
    if (seam == Seam::kShutdownWaitsForWakes) shutdown_seen.Arrive();
  });

  std::thread poster([&] { queue.Post([] {}); });
  ASSERT_TRUE(held.WaitForArrivals(1));
  std::thread closer([&] {
    queue.Shutdown();
    window_gone = true;
    shutdown_seen.Arrive();
  });
  ASSERT_TRUE(shutdown_seen.WaitForArrivals(1));
  held.Open();
  poster.join();
  closer.join();

  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(late_wakes, 0);
  queue.Post([] {});  // refused: no wake-up at all
  EXPECT_EQ(wakes + late_wakes, 1);
}

}  // namespace
