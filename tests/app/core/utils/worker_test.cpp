#include "app/core/utils/worker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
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

// What a work holds (a dashboard to write out, an answer's body) can be large: it is never
// copied, and it is freed on the worker, never on the awaiting thread.
TEST(WorkerTest, WhatTheWorkHoldsIsNeverCopiedAndIsFreedOnTheWorker) {
  struct Held {
    std::atomic<int>* copies;
    std::atomic<QThread*>* freedOn;
    bool owner = true;
    Held(std::atomic<int>* c, std::atomic<QThread*>* f) : copies(c), freedOn(f) {}
    Held(const Held& other) : copies(other.copies), freedOn(other.freedOn) { ++*copies; }
    Held(Held&& other) noexcept : copies(other.copies), freedOn(other.freedOn) {
      other.owner = false;
    }
    Held& operator=(const Held&) = delete;
    ~Held() {
      if (owner) *freedOn = QThread::currentThread();
    }
  };
  std::atomic<int> copies = 0;
  std::atomic<QThread*> freedOn = nullptr;
  Worker worker;
  std::optional<int> result;
  {
    std::function<int()> work = [held = Held(&copies, &freedOn)] { return held.owner ? 1 : 0; };
    copies = 0;  // a std::function may copy its callable in when it is made
    auto waiting = resultInto(worker, std::move(work), &result);
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(10s);
    while (!result && guard.isActive())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(copies.load(), 0);
  ASSERT_NE(freedOn.load(), nullptr);
  EXPECT_NE(freedOn.load(), QThread::currentThread());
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

// Work nobody awaits reaches its owner on the owner's thread, and is dropped, freed and never
// delivered when the owner or the Worker goes before its result comes back. Nothing is left
// behind either way (the AddressSanitizer build checks for leaks).
TEST(WorkerTest, PostedWorkReachesOnlyALiveOwnerOfALiveWorker) {
  enum class Goes { kNothing, kOwner, kWorker };
  struct Case {
    const char* name;
    Goes goes;
  };
  const Case cases[] = {
      {"both live", Goes::kNothing},
      {"the owner goes first", Goes::kOwner},
      {"the Worker goes first", Goes::kWorker},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto worker = std::make_unique<Worker>();
    auto owner = std::make_unique<QObject>();
    std::optional<int> delivered;
    QThread* deliveredOn = nullptr;
    std::weak_ptr<int> result;  // what the result holds, to see it freed
    worker->post<std::shared_ptr<int>>(
        *owner,
        [&result] {
          auto held = std::make_shared<int>(5);
          result = held;
          return held;
        },
        [&](std::shared_ptr<int> value) {
          delivered = *value;
          deliveredOn = QThread::currentThread();
        });
    if (c.goes == Goes::kOwner) owner.reset();
    if (c.goes == Goes::kWorker) worker.reset();  // waits for the work
    if (c.goes == Goes::kNothing) {
      EXPECT_TRUE(test_support::runUntil([&] { return delivered.has_value(); }));
      EXPECT_EQ(delivered, 5);
      EXPECT_EQ(deliveredOn, QThread::currentThread());
      EXPECT_TRUE(worker->idle());
    } else {
      if (worker) {
        EXPECT_TRUE(test_support::runUntil([&] { return worker->idle(); }));
      }
      drain();
      EXPECT_FALSE(delivered.has_value());
    }
    // Qt's queued call holds a second reference to what it calls until the posting returns on
    // the worker, which may come after the call: the Worker's end waits for that too.
    worker.reset();
    EXPECT_TRUE(result.expired());
  }
}

// What the Worker is given to let go of is freed there, once every other holder let go.
TEST(WorkerTest, WhatItReleasesIsFreedOnTheWorker) {
  struct Marked {
    explicit Marked(std::atomic<QThread*>* freed) : freedOn(freed) {}
    std::atomic<QThread*>* freedOn;
    ~Marked() { *freedOn = QThread::currentThread(); }
  };
  std::atomic<QThread*> freedOn = nullptr;
  Worker worker;
  worker.release(std::make_shared<Marked>(&freedOn));
  ASSERT_TRUE(test_support::runUntil([&] { return worker.idle(); }));
  ASSERT_NE(freedOn.load(), nullptr);
  EXPECT_NE(freedOn.load(), QThread::currentThread());
}

}  // namespace
}  // namespace app
