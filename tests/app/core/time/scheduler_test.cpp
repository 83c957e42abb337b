/*
 * Checks the two schedulers behind the same calls: VirtualTime, whose clock moves only when a test
 * calls advance, and QtScheduler, driven by a real event loop. Callbacks and coroutines append to
 * a log or a list of wake times, which is then compared in order. The virtual tests can therefore
 * state exact milliseconds, while the Qt test states only order.
 */
#include "app/core/time/scheduler.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <string>
#include <vector>

#include "tests/support/virtual_time.h"

namespace {

using namespace std::chrono_literals;
using test_support::VirtualTime;

TEST(VirtualTime, RunsDueCallsInOrderWithTheirOwnNow) {
  VirtualTime time;
  std::vector<std::string> log;
  time.callAfter(300ms, [&] { log.push_back("c@" + std::to_string(time.elapsed().count())); });
  time.callAfter(100ms, [&] {
    log.push_back("a@" + std::to_string(time.elapsed().count()));
    // Scheduled while the clock stands at 100, so it is due at 200 and must still run within the
    // same 250 ms advance.
    time.callAfter(100ms, [&] { log.push_back("b@" + std::to_string(time.elapsed().count())); });
  });
  time.callAfter(100ms, [&] { log.push_back("a2@" + std::to_string(time.elapsed().count())); });
  time.advance(250ms);
  EXPECT_EQ(log, (std::vector<std::string>{"a@100", "a2@100", "b@200"}));
  EXPECT_EQ(time.elapsed(), 250ms);
  time.advance(50ms);
  EXPECT_EQ(log.back(), "c@300");
  // A fresh VirtualTime starts at the same now as this one did, so the wall clock can be compared
  // after 250 + 50 ms.
  EXPECT_EQ(time.now(), VirtualTime().now().addMSecs(300));
}

TEST(VirtualTime, RepeatsUntilCancelledFromInsideOrOutside) {
  VirtualTime time;
  int ticks = 0;
  app::ScheduledCall call = time.every(1000ms, [&] { ++ticks; });
  time.advance(3500ms);
  // Ticks fall at 1000, 2000 and 3000 ms; there is none at 0.
  EXPECT_EQ(ticks, 3);
  call.cancel();
  time.advance(5000ms);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(call.active());

  int inner = 0;
  // Declared before the repeat is made because the callback captures it by reference to cancel
  // itself from its second tick.
  app::ScheduledCall self;
  self = time.every(10ms, [&] {
    if (++inner == 2) self.cancel();
  });
  time.advance(100ms);
  EXPECT_EQ(inner, 2);
  EXPECT_EQ(time.pendingCount(), 0u);
}

QCoro::Task<> sleepTwice(app::Scheduler& scheduler, std::vector<long long>& wakes,
                         const VirtualTime& time) {
  auto first = scheduler.sleep(1000ms);
  co_await first;
  wakes.push_back(time.elapsed().count());
  auto second = scheduler.sleep(3000ms);
  co_await second;
  wakes.push_back(time.elapsed().count());
}

TEST(VirtualTime, SleepResumesTheCoroutineAtItsDueTime) {
  VirtualTime time;
  std::vector<long long> wakes;
  auto task = sleepTwice(time, wakes, time);
  time.advance(999ms);
  EXPECT_TRUE(wakes.empty());
  time.advance(1ms);
  EXPECT_EQ(wakes, (std::vector<long long>{1000}));
  time.advance(10000ms);
  // The second sleep counts from the wake at 1000, not from the end of the advance at 11000, hence
  // 4000.
  EXPECT_EQ(wakes, (std::vector<long long>{1000, 4000}));
}

TEST(QtScheduler, RunsOnTheEventLoopAndNeverAfterCancelOrDestruction) {
  int argc = 0;
  QCoreApplication application(argc, nullptr);
  QEventLoop loop;
  std::vector<std::string> log;
  {
    // The inner scope destroys the scheduler with the 60 s call still pending, while the log it
    // would write to lives on for the last check.
    app::QtScheduler scheduler;
    auto cancelled = scheduler.callAfter(0ms, [&] { log.push_back("cancelled"); });
    cancelled.cancel();
    int ticks = 0;
    app::ScheduledCall repeating;
    repeating = scheduler.every(1ms, [&] {
      log.push_back("tick");
      if (++ticks == 2) {
        repeating.cancel();
        scheduler.callAfter(0ms, [&] {
          log.push_back("after");
          loop.quit();
        });
      }
    });
    scheduler.callAfter(60000ms, [&] { log.push_back("never"); });
    loop.exec();
  }
  // The scheduler is gone: its pending call must not run when events are processed again.
  QCoreApplication::processEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"tick", "tick", "after"}));
}

}  // namespace
