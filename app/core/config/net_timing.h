#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace app {

// Waits on Qt's event loop; the production sleep of NetTiming.
QCoro::Task<> eventLoopSleep(std::chrono::milliseconds duration);

// Time-outs and pauses of the network code. One per process, in the Context; tests replace
// `sleep` so that the retry pauses take no time, and shorten the time-outs.
struct NetTiming {
  std::chrono::milliseconds apiTimeout{30000};       // API calls
  std::chrono::milliseconds downloadTimeout{15000};  // the configuration host's downloads
  std::chrono::milliseconds warpTimeout{15000};      // WARP registration
  std::chrono::milliseconds retryDelay{3000};        // between download attempts
  int downloadRetries = 10;                          // after the first attempt
  std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep = eventLoopSleep;
};

}  // namespace app
