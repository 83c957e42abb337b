#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "engine/ui_task_queue.h"

namespace engine {

// A plain message loop for the thread that plays the UI thread where no window system runs it
// (tests, benchmarks, the Qt-free builds): posting wakes it, and the loop runs the queued tasks.
class UiEventLoop {
 public:
  UiEventLoop();
  UiEventLoop(const UiEventLoop&) = delete;
  UiEventLoop& operator=(const UiEventLoop&) = delete;

  // Callable from any thread.
  void Post(UiTaskQueue::Task task) { queue_.Post(std::move(task)); }
  std::function<void(UiTaskQueue::Task)> Poster() {
    return [this](UiTaskQueue::Task task) { Post(std::move(task)); };
  }

  // Runs tasks until `done` holds (checked after every batch) or the time-out passes; returns
  // whether `done` holds.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Runs whatever is queued now, without waiting.
  void RunPending() { queue_.RunQueued(); }

  // Drops queued tasks and refuses later ones.
  void Shutdown() { queue_.Shutdown(); }

 private:
  UiTaskQueue queue_;
  std::mutex mutex_;
  std::condition_variable wake_;
  unsigned long pending_wakes_ = 0;
};

}  // namespace engine
