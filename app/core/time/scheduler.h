#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

class QObject;

namespace app {

// Stops a scheduled call; cancelling twice, or after the call ran, does nothing.
class ScheduledCall {
 public:
  ScheduledCall() = default;
  explicit ScheduledCall(std::shared_ptr<bool> cancelled) : cancelled_(std::move(cancelled)) {}
  void cancel() const {
    if (cancelled_) *cancelled_ = true;
  }
  bool active() const { return cancelled_ && !*cancelled_; }

 private:
  std::shared_ptr<bool> cancelled_;
};

// The application's one clock: what time it is, and when its timed work runs (retries, tickers,
// polls and time-outs). Every call runs on the UI thread. Production uses the system clock and
// Qt timers (`QtScheduler`); tests use virtual time (tests/support/virtual_time.h), so timing
// and dates are tested exactly and without sleeping.
class Scheduler {
 public:
  using Task = std::function<void()>;
  virtual ~Scheduler() = default;

  // The local date and time now.
  virtual QDateTime now() const = 0;
  // Time since the scheduler began, on a clock that never goes back: for timing work, which a
  // change of the system clock must not bend.
  virtual std::chrono::milliseconds elapsed() const = 0;

  // Runs `task` once, `delay` from now.
  virtual ScheduledCall callAfter(std::chrono::milliseconds delay, Task task) = 0;
  // Runs `task` every `interval` until cancelled; the first run is one interval from now.
  virtual ScheduledCall every(std::chrono::milliseconds interval, Task task) = 0;

  // `co_await scheduler.sleep(d)` resumes the coroutine `d` from now, on the UI thread.
  auto sleep(std::chrono::milliseconds delay) {
    struct Awaiter {
      Scheduler& scheduler;
      std::chrono::milliseconds delay;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<> handle) {
        scheduler.callAfter(delay, [handle] { handle.resume(); });
      }
      void await_resume() const noexcept {}
    };
    return Awaiter{*this, delay};
  }
};

// Qt timers on the thread that owns the scheduler. Calls still pending when it is destroyed
// never run.
class QtScheduler : public Scheduler {
 public:
  QtScheduler();
  ~QtScheduler() override;
  QDateTime now() const override;
  std::chrono::milliseconds elapsed() const override;
  ScheduledCall callAfter(std::chrono::milliseconds delay, Task task) override;
  ScheduledCall every(std::chrono::milliseconds interval, Task task) override;

 private:
  std::unique_ptr<QObject> owner_;
  QElapsedTimer started_;
};

}  // namespace app
