#include "messaging/ui_event_loop.h"

namespace messaging {

UiEventLoop::UiEventLoop() {
  queue_->SetWaker([this] {
    {
      std::lock_guard lock(mutex_);
      ++pending_wakes_;
    }
    wake_.notify_one();
  });
}

// The waker reaches into this loop: no wake-up may be under way once it goes.
UiEventLoop::~UiEventLoop() { queue_->Shutdown(); }

bool UiEventLoop::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  queue_->RunQueued();
  while (!done()) {
    {
      std::unique_lock lock(mutex_);
      if (!wake_.wait_until(lock, deadline, [this] { return pending_wakes_ > 0; })) {
        return done();
      }
      pending_wakes_ = 0;
    }
    queue_->RunQueued();
  }
  return true;
}

}  // namespace messaging
