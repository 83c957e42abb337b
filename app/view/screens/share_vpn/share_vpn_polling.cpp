/*
 * Repeats a query on a timer for as long as it is started and the application is resumed. start()
 * and the lifecycle handler both arm the timer, and leaving the resumed state cancels it. tick()
 * launches the query detached unless the shared in-flight flag is still set.
 */
#include "app/view/screens/share_vpn/share_vpn_polling.h"

#include "app/core/utils/detached_task.h"

namespace app {

namespace {

// Clears the in-flight mark when the query ends, however it ends.
QCoro::Task<> runMarked(std::shared_ptr<bool> inFlight, QCoro::Task<> query) {
  struct Clear {
    std::shared_ptr<bool> flag;
    ~Clear() { *flag = false; }
  } clear{inFlight};
  co_await std::move(query);
}

}  // namespace

ShareVpnPolling::ShareVpnPolling(Scheduler& scheduler, AppLifecycle& lifecycle, Query query)
    : scheduler_(scheduler), lifecycle_(lifecycle), query_(std::move(query)) {}

ShareVpnPolling::~ShareVpnPolling() { stop(); }

void ShareVpnPolling::start() {
  shown_ = true;
  // Without this, a second start() would leave two lifecycle connections.
  QObject::disconnect(lifecycleConnection_);
  lifecycleConnection_ = connect(&lifecycle_, &AppLifecycle::stateChanged, this,
                                 [this](AppLifecycleState state) { onLifecycle(state); });
  startPeriodicLogic();
}

void ShareVpnPolling::stop() {
  shown_ = false;
  stopPeriodicLogic();
  QObject::disconnect(lifecycleConnection_);
}

void ShareVpnPolling::startPeriodicLogic() {
  pollTimer_.cancel();
  pollTimer_ = scheduler_.every(kInterval, [this] { tick(); });
}

void ShareVpnPolling::stopPeriodicLogic() {
  pollTimer_.cancel();
  pollTimer_ = {};
}

void ShareVpnPolling::onLifecycle(AppLifecycleState state) {
  isResumed_ = state == AppLifecycleState::resumed;
  if (isResumed_) {
    startPeriodicLogic();
  } else {
    stopPeriodicLogic();
  }
}

void ShareVpnPolling::tick() {
  if (!shown_ || !isResumed_ || *inFlight_) return;
  *inFlight_ = true;
  // The detached task holds its own reference to the flag, so a query that ends after this object
  // is gone still writes to live memory.
  startDetached(runMarked(inFlight_, query_()));
}

}  // namespace app
