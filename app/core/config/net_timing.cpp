#include "app/core/config/net_timing.h"

#include <qcoro/qcorotimer.h>

namespace app {

QCoro::Task<> eventLoopSleep(std::chrono::milliseconds duration) {
  co_await QCoro::sleepFor(duration);
}

}  // namespace app
