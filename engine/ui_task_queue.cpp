#include "engine/ui_task_queue.h"

#include <utility>

namespace engine {

void UiTaskQueue::SetWaker(Waker waker) {
  std::lock_guard lock(mutex_);
  waker_ = std::move(waker);
}

void UiTaskQueue::Post(Task task) {
  std::lock_guard lock(mutex_);
  if (shut_down_) return;
  tasks_.push_back(std::move(task));
  // The waker is read and called under the lock, so it cannot be torn down (window
  // destroyed) between the read and the call. Wakers only post; they never block.
  if (waker_) waker_();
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
    std::lock_guard lock(mutex_);
    shut_down_ = true;
    waker_ = nullptr;
    dropped.swap(tasks_);
  }
  // Destroyed outside the lock: a task's captures may post on destruction.
}

}  // namespace engine
