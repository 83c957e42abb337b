/*
 * Runs timed work on Qt timers tied to owner_, so that destroying the scheduler drops whatever is
 * still pending. Each ScheduledCall shares a flag with its timer's lambda: cancelling only sets
 * the flag, and the lambda checks it when the timer fires.
 */
#include <QObject>
#include <QTimer>

#include "app/core/time/scheduler.h"

namespace app {

QtScheduler::QtScheduler() : owner_(std::make_unique<QObject>()) { started_.start(); }

// Defined here because unique_ptr needs the full QObject type to delete it, and the header only
// declares that type.
QtScheduler::~QtScheduler() = default;

QDateTime QtScheduler::now() const { return QDateTime::currentDateTime(); }

std::chrono::milliseconds QtScheduler::elapsed() const {
  return std::chrono::milliseconds(started_.elapsed());
}

ScheduledCall QtScheduler::callAfter(std::chrono::milliseconds delay, Task task) {
  auto cancelled = std::make_shared<bool>(false);
  QTimer::singleShot(delay, owner_.get(), [cancelled, task = std::move(task)] {
    if (*cancelled) return;
    *cancelled = true;
    // The flag is already set at this point, so active() is false while the task runs.
    task();
  });
  return ScheduledCall(cancelled);
}

ScheduledCall QtScheduler::every(std::chrono::milliseconds interval, Task task) {
  auto cancelled = std::make_shared<bool>(false);
  auto* timer = new QTimer(owner_.get());
  timer->setInterval(interval);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, cancelled, task = std::move(task)] {
    if (*cancelled) {
      // A cancelled timer lives on until its next tick. It is deleted later, not at once, because
      // it is still emitting the signal that called this lambda.
      timer->deleteLater();
      return;
    }
    task();
  });
  timer->start();
  return ScheduledCall(cancelled);
}

}  // namespace app
