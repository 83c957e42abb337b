#include "app/logic/tunnel_bridge/connection_state_wait.h"

#include <QCoreApplication>
#include <QObject>
#include <coroutine>
#include <memory>

#include "app/core/time/scheduler.h"

namespace app {

namespace {

// Resumes its waiter once, on whichever comes first.
struct OneShot {
  std::coroutine_handle<> handle;
  bool fired = false;
  void fire() {
    if (fired) return;
    fired = true;
    if (handle) handle.resume();
  }
};

struct OneShotAwaiter {
  std::shared_ptr<OneShot> shot;
  bool await_ready() const noexcept { return shot->fired; }
  void await_suspend(std::coroutine_handle<> handle) { shot->handle = handle; }
  void await_resume() const noexcept {}
};

}  // namespace

QCoro::Task<> waitForAnnouncement(
    std::function<void(QObject& guard, std::function<void()> fire)> listen, Scheduler& scheduler,
    std::chrono::milliseconds bound) {
  auto shot = std::make_shared<OneShot>();
  QObject guard;
  // Resumed outside the emission, which would otherwise outlive this frame's guard.
  listen(guard, [shot] {
    QMetaObject::invokeMethod(
        qApp, [shot] { shot->fire(); }, Qt::QueuedConnection);
  });
  const ScheduledCall timeout = scheduler.callAfter(bound, [shot] { shot->fire(); });
  // Coroutine rule: see the README, "Developers".
  OneShotAwaiter wait{shot};
  co_await wait;
  timeout.cancel();
}

}  // namespace app
