#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace engine {

// The queue through which any thread hands work to the UI thread.
//
// Post appends under the task mutex and calls the waker once per task (on Windows the waker
// posts a window message, on Qt it queues an invocation on the event loop). The UI thread
// answers each wake-up with RunQueued, which takes the whole list and runs it outside the lock,
// so a task may post further tasks. A wake-up that finds the list already emptied does nothing.
class UiTaskQueue {
 public:
  using Task = std::function<void()>;
  using Waker = std::function<void()>;

  UiTaskQueue() = default;
  UiTaskQueue(const UiTaskQueue&) = delete;
  UiTaskQueue& operator=(const UiTaskQueue&) = delete;

  // Installs the wake-up. Without one, posted tasks wait until one is installed and a later
  // RunQueued takes them.
  void SetWaker(Waker waker);

  // Callable from any thread; returns at once. After Shutdown the task is dropped unrun.
  void Post(Task task);

  // UI thread only. Runs every task queued when it started, in order.
  void RunQueued();

  // Drops every queued task without running it and refuses later posts: the window is gone.
  void Shutdown();

 private:
  std::mutex mutex_;
  std::deque<Task> tasks_;
  Waker waker_;
  bool shut_down_ = false;
};

}  // namespace engine
