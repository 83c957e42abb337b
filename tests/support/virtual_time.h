#pragma once

#include <QDateTime>
#include <chrono>
#include <map>
#include <memory>
#include <utility>

#include "app/core/context.h"
#include "app/core/time/scheduler.h"

namespace test_support {

// Virtual time for tests: scheduled calls run only when the test advances the clock, in the
// order of their due times (ties in the order they were scheduled), with `now()` showing each
// call's due time while it runs.
class VirtualTime : public app::Scheduler {
 public:
  explicit VirtualTime(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC))
      : start_(std::move(start)) {}

  QDateTime now() const override { return start_.addMSecs(elapsed_.count()); }
  std::chrono::milliseconds elapsed() const override { return elapsed_; }
  // Sets the date and time now() shows, as a change of the system clock would: what is
  // scheduled stays where it is.
  void setNow(const QDateTime& at) { start_ = at.addMSecs(-elapsed_.count()); }

  app::ScheduledCall callAfter(std::chrono::milliseconds delay, Task task) override {
    return add(delay, std::chrono::milliseconds::zero(), std::move(task));
  }
  app::ScheduledCall every(std::chrono::milliseconds interval, Task task) override {
    return add(interval, interval, std::move(task));
  }

  // Runs every call due within `step`, including calls they schedule, and ends at now + step.
  void advance(std::chrono::milliseconds step) {
    const auto end = elapsed_ + step;
    while (!pending_.empty() && pending_.begin()->first.first <= end) {
      auto node = pending_.extract(pending_.begin());
      Entry entry = std::move(node.mapped());
      if (*entry.cancelled) continue;
      elapsed_ = node.key().first;
      if (entry.interval.count() > 0) {
        pending_.emplace(std::pair{elapsed_ + entry.interval, sequence_++}, entry);
      } else {
        *entry.cancelled = true;
      }
      entry.task();
    }
    elapsed_ = end;
  }

  // Calls that are still waiting to run.
  std::size_t pendingCount() const {
    std::size_t count = 0;
    for (const auto& [key, entry] : pending_) count += *entry.cancelled ? 0 : 1;
    return count;
  }

 private:
  struct Entry {
    Task task;
    std::chrono::milliseconds interval;
    std::shared_ptr<bool> cancelled;
  };

  app::ScheduledCall add(std::chrono::milliseconds delay, std::chrono::milliseconds interval,
                         Task task) {
    auto cancelled = std::make_shared<bool>(false);
    const auto due = elapsed_ + std::max(delay, std::chrono::milliseconds::zero());
    pending_.emplace(std::pair{due, sequence_++}, Entry{std::move(task), interval, cancelled});
    return app::ScheduledCall(cancelled);
  }

  QDateTime start_;
  std::chrono::milliseconds elapsed_{0};
  unsigned long long sequence_ = 0;
  std::map<std::pair<std::chrono::milliseconds, unsigned long long>, Entry> pending_;
};

// Makes virtual time the context's scheduler, and so its clock, and returns it for the test to
// advance.
inline VirtualTime& installVirtualTime(app::Context& ctx) {
  return static_cast<VirtualTime&>(ctx.put<app::Scheduler>(std::make_unique<VirtualTime>()));
}

}  // namespace test_support
