// The device screens' actions of MainController: opening the list, ending sessions and the
// device-limit screen's continue.
#include <QPointer>

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/logic/controllers/device_limit.h"
#include "app/logic/controllers/main_controller.h"
#include "app/logic/ui/ui_services.h"

namespace app {

namespace {

constexpr char kDevicesRoute[] = "/DEVICES_SCREEN";

// Returns a pointer into the dashboard's own device list, so erasing or assigning through it
// changes what the screens show. Null as soon as one link of the chain (reply, data, user,
// devices) is missing. The pointer is used at once and not kept across an await, since a new
// dashboard would replace the list.
std::vector<Devices>* userDevices(std::optional<LoginRp>& dashboard) {
  if (!dashboard || !dashboard->data || !dashboard->data->user || !dashboard->data->user->devices)
    return nullptr;
  return &*dashboard->data->user->devices;
}

}  // namespace

void MainController::openDevices() {
  auto* navigator = ctx_.find<Navigator>();
  const auto& current = loginRp();
  if (current && current->data && current->data->user) {
    const auto& devices = current->data->user->devices;
    // A user without devices stops here and no screen opens; a dashboard without a user skips this
    // block and still opens the route.
    if (!devices || devices->empty()) return;
    OverflowDevices overflow;
    overflow.devices = *devices;
    overflowDevices_ = std::move(overflow);
    emit dashboardChanged();
  }
  if (navigator) navigator->toNamed(kDevicesRoute);
}

void MainController::continueFromDeviceLimit() {
  if (!continueRuleHolds(overflowDevices_)) return;
  startDetached(fetchData({.forceFetch = true, .showLoading = true}));
}

// The id is taken by value so that it lives in the coroutine and can still be compared after the
// await.
QCoro::Task<> MainController::endDeviceSession(std::string id, bool mirrorInDashboard) {
  if (terminateExactSessionStatus_ == ReqStatus::LOADING) co_return;
  QPointer<MainController> self(this);
  auto request = terminateExactSession(id);
  co_await std::move(request);
  // The owner is tested first, because the status is a member and may be read only while the
  // controller lives.
  if (!self || !mirrorInDashboard || terminateExactSessionStatus_ != ReqStatus::SUCCESS) co_return;
  if (auto* devices = userDevices(dashboard())) {
    for (auto it = devices->begin(); it != devices->end(); ++it) {
      if (it->id == id) {
        devices->erase(it);
        emit dashboardChanged();
        // The erase invalidates the iterator, so the loop has to end at the first match.
        break;
      }
    }
  }
}

QCoro::Task<> MainController::endOtherSessions(bool mirrorInDashboard) {
  if (terminateOtherSessionsStatus_ == ReqStatus::LOADING) co_return;
  QPointer<MainController> self(this);
  auto request = terminateOtherSessions();
  co_await std::move(request);
  if (!self || !mirrorInDashboard || terminateOtherSessionsStatus_ != ReqStatus::SUCCESS) co_return;
  if (auto* devices = userDevices(dashboard())) {
    std::vector<Devices> kept;
    // Each active device replaces the one kept before, so at most one stays: flags true, false,
    // true leave the third, and no active device leaves an empty list.
    for (const Devices& device : *devices)
      if (device.isActive.value_or(false)) kept = {device};
    *devices = std::move(kept);
    emit dashboardChanged();
  }
}

}  // namespace app
