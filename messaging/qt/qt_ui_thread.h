#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "messaging/ui_task_queue.h"

namespace messaging {

// The UI-thread task queue woken through Qt's event loop: each post queues one invocation on the
// thread that made this object, which runs the queued tasks.
class QtUiThread {
 public:
  QtUiThread();
  // Drops what is still queued; later posts are dropped unrun.
  ~QtUiThread();
  QtUiThread(const QtUiThread&) = delete;
  QtUiThread& operator=(const QtUiThread&) = delete;

  // Callable from any thread.
  void Post(UiTaskQueue::Task task) { queue_->Post(std::move(task)); }
  // Holds the queue, so a poster kept by a worker never reaches a freed queue.
  std::function<void(UiTaskQueue::Task)> Poster() const {
    return [queue = queue_](UiTaskQueue::Task task) { queue->Post(std::move(task)); };
  }
  // UI thread only.
  void RunQueued() { queue_->RunQueued(); }

 private:
  std::shared_ptr<UiTaskQueue> queue_ = std::make_shared<UiTaskQueue>();
  std::unique_ptr<QObject> receiver_ = std::make_unique<QObject>();
};

}  // namespace messaging
