#include "app/core/config/net_timing.h"

#include <qcoro/qcorosignal.h>

#include <QTimer>

namespace app {

// The timer's signal is awaited rather than QCoro::sleepFor: that one goes through a helper class
// QCoro's Windows DLL does not export, so it would not link there.
QCoro::Task<> eventLoopSleep(std::chrono::milliseconds duration) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(duration);
  // Coroutine rule: see the README, "Developers".
  auto timedOut = qCoro(&timer, &QTimer::timeout);
  co_await timedOut;
}

}  // namespace app
