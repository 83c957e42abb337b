/*
 * Checks that startDetached has run a task without suspensions by the time it returns, and keeps
 * an exception thrown inside from reaching the caller.
 */
#include "app/core/utils/detached_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace app {
namespace {

QCoro::Task<> failing(bool& ran) {
  ran = true;
  throw std::runtime_error("secret detail");
  // Never reached, but its presence makes the function a coroutine, so the throw lands in the
  // task.
  co_return;
}

QCoro::Task<> succeeding(int& count) {
  ++count;
  co_return;
}

TEST(DetachedTaskTest, RunsAndSwallowsEscapingExceptions) {
  bool ran = false;
  startDetached(failing(ran));
  EXPECT_TRUE(ran);
  int count = 0;
  startDetached(succeeding(count));
  EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace app
