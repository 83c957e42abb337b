#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace host {

// Starts the detached worker threads of the tunnel channel and keeps count of the live ones,
// so that a test (or an orderly shutdown) can wait until they have all ended.
class WorkerThreads {
 public:
  // False when no thread could be created; the body then never runs.
  bool Start(std::function<void()> body);
  // True when at most `remaining` workers still run before the time-out.
  bool WaitForIdle(std::chrono::milliseconds timeout, int remaining = 0);

 private:
  void Finished();

  std::mutex mutex_;
  std::condition_variable idle_;
  int live_ = 0;
};

}  // namespace host
