/*
 * Ends device sessions through the MainController and, if asked, removes them from the loaded
 * dashboard too, without a new fetch. Both coroutines return early while a request of their kind
 * is loading, and edit the list only after success.
 */
#include "app/view/screens/devices/device_actions.h"

#include <QPointer>

#include "app/core/utils/detached_task.h"
#include "app/logic/controllers/main_controller.h"

namespace app {

namespace {

std::vector<Devices>* dashboardDevices(MainController& main) {
  auto& dashboard = main.loginRp();
  if (!dashboard || !dashboard->data || !dashboard->data->user || !dashboard->data->user->devices)
    return nullptr;
  return &*dashboard->data->user->devices;
}

}  // namespace

bool continueRuleHolds(const std::optional<OverflowDevices>& devices) {
  // With 3 allowed, 2 listed devices pass (2 + 1 <= 3) and 3 do not. Without a list the rule
  // holds, as 0 + 1 <= 1.
  const std::int64_t others = devices ? static_cast<std::int64_t>(devices->devices.size()) : 0;
  const std::int64_t allowed = devices ? devices->allowedDeviceCount.value_or(1) : 1;
  return others + 1 <= allowed;
}

void pressContinue(MainController& main) {
  if (!continueRuleHolds(main.overflowDevices)) return;
  startDetached(main.fetchData({.forceFetch = true, .showLoading = true}));
}

// `id` is taken by value so that the coroutine keeps its own copy across the await.
QCoro::Task<> endDeviceSession(MainController& main, std::string id, bool mirrorInDashboard) {
  if (main.terminateExactSessionStatus == ReqStatus::LOADING) co_return;
  QPointer<MainController> self(&main);
  co_await main.terminateExactSession(id);
  // `self` comes first: if the controller was destroyed during the await, `main` must not be read.
  if (!self || !mirrorInDashboard || main.terminateExactSessionStatus != ReqStatus::SUCCESS)
    co_return;
  if (auto* devices = dashboardDevices(main)) {
    for (auto it = devices->begin(); it != devices->end(); ++it) {
      if (it->id == id) {
        devices->erase(it);
        main.notifyListeners();
        break;
      }
    }
  }
}

QCoro::Task<> endOtherSessions(MainController& main, bool mirrorInDashboard) {
  if (main.terminateOtherSessionsStatus == ReqStatus::LOADING) co_return;
  QPointer<MainController> self(&main);
  co_await main.terminateOtherSessions();
  if (!self || !mirrorInDashboard || main.terminateOtherSessionsStatus != ReqStatus::SUCCESS)
    co_return;
  if (auto* devices = dashboardDevices(main)) {
    std::vector<Devices> kept;
    // Assigns rather than appends, so at most one device stays: the last active one, or none.
    for (const Devices& device : *devices)
      if (device.isActive.value_or(false)) kept = {device};
    *devices = std::move(kept);
    main.notifyListeners();
  }
}

}  // namespace app
