#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "messaging/ui_task_queue.h"

namespace messaging {

// A plain message loop for the thread that plays the UI thread where no window system runs it
// (tests, benchmarks, the Qt-free builds): posting wakes it, and the loop runs the queued tasks.
class UiEventLoop {
 public:
  UiEventLoop();
  // Shuts the queue down; posters still held elsewhere then drop what they are given.
  ~UiEventLoop();
  UiEventLoop(const UiEventLoop&) = delete;
  UiEventLoop& operator=(const UiEventLoop&) = delete;

  // Callable from any thread.
  void Post(UiTaskQueue::Task task) { queue_->Post(std::move(task)); }
  // The poster holds the queue, so a post racing the loop's end never reaches a freed queue.
  std::function<void(UiTaskQueue::Task)> Poster() {
    return [queue = queue_](UiTaskQueue::Task task) { queue->Post(std::move(task)); };
  }

  // Runs tasks until `done` holds (checked after every batch) or the time-out passes; returns
  // whether `done` holds.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Runs whatever is queued now, without waiting.
  void RunPending() { queue_->RunQueued(); }

  // Drops queued tasks and refuses later ones.
  void Shutdown() { queue_->Shutdown(); }

 private:
  std::shared_ptr<UiTaskQueue> queue_ = std::make_shared<UiTaskQueue>();
  std::mutex mutex_;
  std::condition_variable wake_;
  unsigned long pending_wakes_ = 0;
};

}  // namespace messaging
