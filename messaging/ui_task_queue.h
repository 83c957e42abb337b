#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace messaging {

// The queue through which any thread hands work to the UI thread.
//
// Post appends under the task mutex and then calls the waker once per task (on Windows the
// waker posts a window message, on Qt it queues an invocation on the event loop). The UI thread
// answers each wake-up with RunQueued, which takes the whole list and runs it outside the lock,
// so a task may post further tasks. A wake-up that finds the list already emptied does nothing.
//
// The task mutex guards only the list: the waker is called outside it. Shutdown and SetWaker
// wait for the wake-ups already under way, so no waker call outlives Shutdown.
class UiTaskQueue {
 public:
  using Task = std::function<void()>;
  using Waker = std::function<void()>;

  // Where a test may hold a thread: between reading the waker and calling it, and where
  // Shutdown starts to wait for wake-ups under way.
  enum class Seam { kBeforeWake, kShutdownWaitsForWakes };
  using SeamHook = std::function<void(Seam)>;

  UiTaskQueue() = default;
  UiTaskQueue(const UiTaskQueue&) = delete;
  UiTaskQueue& operator=(const UiTaskQueue&) = delete;

  // Installs the wake-up. Without one, posted tasks wait until one is installed and a later
  // RunQueued takes them.
  void SetWaker(Waker waker);

  // Callable from any thread; returns once the waker has been called. After Shutdown the task is
  // dropped unrun.
  void Post(Task task);

  // UI thread only. Runs every task queued when it started, in order.
  void RunQueued();

  // Drops every queued task without running it and refuses later posts: the window is gone.
  // Returns once no waker call is under way; never call it from a waker.
  void Shutdown();

  // For tests; set before the queue is shared between threads.
  void SetSeamHook(SeamHook hook) { seam_hook_ = std::move(hook); }

 private:
  std::mutex mutex_;
  std::condition_variable wakes_done_;
  std::deque<Task> tasks_;
  Waker waker_;
  int wakes_under_way_ = 0;
  bool shut_down_ = false;
  SeamHook seam_hook_;
};

}  // namespace messaging
