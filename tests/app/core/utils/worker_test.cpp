#include "app/core/utils/worker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <optional>
#include <vector>

#include "tests/support/event_loop.h"

namespace app {
namespace {

using namespace std::chrono_literals;

QCoro::Task<> resultInto(Worker& worker, std::function<int()> work, std::optional<int>* out) {
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<int> running = worker.run<int>(std::move(work));
  *out = co_await std::move(running);
}

void drain() { test_support::drainEvents(); }

TEST(WorkerTest, TheResultReachesTheAwaitingCoroutineOnItsThread) {
  Worker worker;
  std::optional<int> result;
  std::atomic<QThread*> ranOn = nullptr;
  auto waiting = resultInto(
      worker,
      [&] {
        ranOn = QThread::currentThread();
        return 42;
      },
      &result);
  QTimer guard;
  guard.setSingleShot(true);
  guard.start(10s);
  while (!result && guard.isActive())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  EXPECT_EQ(result, 42);
  EXPECT_NE(ranOn.load(), QThread::currentThread());
}

// A Worker that goes (its Context torn down) with a result not yet delivered never resumes the
// coroutine awaiting it, even when an event loop runs later: that coroutine would go on to touch
// the Context, which is gone too.
TEST(WorkerTest, AResultThatOutlivesItsWorkerIsNeverDelivered) {
  // Never resumed by design; kept reachable, so the leak checker does not count its frames.
  static auto* parked = new std::vector<QCoro::Task<>>;
  std::optional<int> result;
  std::atomic<bool> ran = false;
  {
    Worker worker;
    parked->push_back(resultInto(
        worker,
        [&] {
          ran = true;
          return 7;
        },
        &result));
  }  // waits for the work, whose result is still on its way
  EXPECT_TRUE(ran);
  drain();
  EXPECT_FALSE(result.has_value());
}

}  // namespace
}  // namespace app
