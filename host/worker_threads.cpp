/*
 * Counts detached threads under a mutex; each thread uses this object when its body ends, so the
 * object must outlive them.
 */
#include "host/worker_threads.h"

#include <system_error>
#include <thread>
#include <utility>

namespace host {

bool WorkerThreads::Start(std::function<void()> body) {
  {
    std::lock_guard lock(mutex_);
    // Counted before the launch, so that a wait begun right after Start cannot miss the new
    // thread.
    ++live_;
  }
  try {
    std::thread([this, body = std::move(body)] {
      body();
      Finished();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    Finished();
    return false;
  }
}

void WorkerThreads::Finished() {
  std::lock_guard lock(mutex_);
  --live_;
  idle_.notify_all();
}

bool WorkerThreads::WaitForIdle(std::chrono::milliseconds timeout, int remaining) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [&] { return live_ <= remaining; });
}

}  // namespace host
