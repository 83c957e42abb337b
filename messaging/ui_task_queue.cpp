#include "messaging/ui_task_queue.h"

#include <utility>

namespace messaging {

void UiTaskQueue::SetWaker(Waker waker) {
  std::unique_lock lock(mutex_);
  wakes_done_.wait(lock, [this] { return wakes_under_way_ == 0; });
  waker_ = std::move(waker);
}

void UiTaskQueue::Post(Task task) {
  {
    std::lock_guard lock(mutex_);
    if (shut_down_) return;
    tasks_.push_back(std::move(task));
    if (!waker_) return;
    ++wakes_under_way_;
  }
  // `waker_` cannot change while a wake-up is under way: SetWaker and Shutdown wait for it.
  if (seam_hook_) seam_hook_(Seam::kBeforeWake);
  waker_();
  std::lock_guard lock(mutex_);
  // Notified under the lock: once Shutdown sees no wake-up under way, the queue may be gone.
  if (--wakes_under_way_ == 0) wakes_done_.notify_all();
}

void UiTaskQueue::RunQueued() {
  std::deque<Task> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(tasks_);
  }
  for (auto& task : taken) task();
}

void UiTaskQueue::Shutdown() {
  std::deque<Task> dropped;
  {
    std::unique_lock lock(mutex_);
    shut_down_ = true;
    dropped.swap(tasks_);
    if (wakes_under_way_ > 0 && seam_hook_) seam_hook_(Seam::kShutdownWaitsForWakes);
    wakes_done_.wait(lock, [this] { return wakes_under_way_ == 0; });
    waker_ = nullptr;
  }
  // Destroyed outside the lock: a task's captures may post on destruction.
}

}  // namespace messaging
