/*
 * Checks that the checker keeps re-arming itself, by catching each task it schedules and firing it
 * by hand, without real waiting.
 */
#include "app/logic/cmd/process_checker.h"

#include <gtest/gtest.h>

#include <vector>

namespace app {
namespace {

TEST(ProcessChecker, ReArmsEveryTenSeconds) {
  std::vector<std::chrono::milliseconds> delays;
  std::function<void()> pending;
  ProcessChecker checker([&](std::chrono::milliseconds delay, std::function<void()> task) {
    delays.push_back(delay);
    pending = std::move(task);
  });
  checker.checkProcess();
  for (int i = 0; i < 3; ++i) {
    // Moved out first, because firing schedules the next task and so assigns to pending while this
    // one is still running.
    auto fire = std::move(pending);
    fire();
  }
  // Four delays: one from checkProcess() and one from each of the three firings.
  EXPECT_EQ(delays, std::vector<std::chrono::milliseconds>(4, std::chrono::seconds(10)));
}

}  // namespace
}  // namespace app
