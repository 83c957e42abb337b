// The device screens' actions of AccountController: opening the list, ending sessions, the
// device-limit answer and its screen's continue.
#include <QPointer>

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/controllers/device_limit.h"
#include "app/logic/controllers/request_feedback.h"
#include "app/logic/ui/ui_services.h"

namespace app {

namespace {

constexpr char kDevicesRoute[] = "/DEVICES_SCREEN";
constexpr char kRestrictDevicesRoute[] = "/RESTRICT_DEVICES_SCREEN";

// The list to change, when there is one; looked for without taking the dashboard over.
std::vector<Device>* userDevices(SharedDashboard& dashboard) {
  // The checks go through a const view; the non-const access on the return comes only once a list
  // is known to exist, so a dashboard without one is never taken over for nothing.
  const SharedDashboard& seen = dashboard;
  if (!seen || !seen->data || !seen->data->user || !seen->data->user->devices) return nullptr;
  return &*dashboard->data->user->devices;
}

}  // namespace

void AccountController::openDevices() {
  auto* navigator = ctx_.find<Navigator>();
  const auto& current = loginRp();
  if (current && current->data && current->data->user) {
    const auto& devices = current->data->user->devices;
    // A user with a missing or empty list ends here, before the navigation, so the screen does not
    // open.
    if (!devices || devices->empty()) return;
    // Built fresh rather than edited in place, so a token or a count from an earlier device-limit
    // answer does not carry over to this list.
    OverflowDevices overflow;
    overflow.devices = *devices;
    overflowDevices_ = std::move(overflow);
    emit dashboardChanged();
  }
  if (navigator) navigator->toNamed(kDevicesRoute);
}

void AccountController::continueFromDeviceLimit() {
  if (!continueRuleHolds(overflowDevices_)) return;
  // Forced, because fetchData ends at once while another dashboard request is loading. Its
  // navigate argument keeps its default of true, so a dashboard that arrives also leads to the
  // home screen.
  startDetached(fetchData({.forceFetch = true, .showLoading = true}));
}

// The id is taken by value: it lives in the coroutine's frame and is still there for the search
// after the wait.
QCoro::Task<> AccountController::endDeviceSession(std::string id, bool mirrorInDashboard) {
  if (terminateExactSessionStatus_ == ReqStatus::LOADING) co_return;
  QPointer<AccountController> self(this);
  auto request = terminateExactSession(id);
  co_await std::move(request);
  // The task returns no result, so the outcome is read from the status member, and only after self
  // shows that the controller still exists. A failed request leaves the dashboard's list as it
  // was.
  if (!self || !mirrorInDashboard || terminateExactSessionStatus_ != ReqStatus::SUCCESS) co_return;
  if (auto* devices = userDevices(dashboard())) {
    for (auto it = devices->begin(); it != devices->end(); ++it) {
      if (it->id == id) {
        // Erasing invalidates the iterator, so the loop must be left right after it.
        devices->erase(it);
        emit dashboardChanged();
        break;
      }
    }
  }
}

QCoro::Task<> AccountController::endOtherSessions(bool mirrorInDashboard) {
  if (terminateOtherSessionsStatus_ == ReqStatus::LOADING) co_return;
  QPointer<AccountController> self(this);
  auto request = terminateOtherSessions();
  co_await std::move(request);
  if (!self || !mirrorInDashboard || terminateOtherSessionsStatus_ != ReqStatus::SUCCESS) co_return;
  if (auto* devices = userDevices(dashboard())) {
    // Each active device replaces what was kept, so at most one entry remains: inactive A, active
    // B, inactive C becomes B alone. With no active device the list ends up empty.
    std::vector<Device> kept;
    for (const Device& device : *devices)
      if (device.isActive.value_or(false)) kept = {device};
    *devices = std::move(kept);
    emit dashboardChanged();
  }
}

QCoro::Task<> AccountController::terminateOtherSessions() {
  if (terminateOtherSessionsStatus_ == ReqStatus::LOADING) co_return;
  // Copied into the three callbacks, which report through it on the one status; endOtherSessions
  // reads that status once this task has ended.
  const RequestFeedback shown(this, terminateOtherSessionsStatus_, ctx_.find<Feedback>(),
                              [this] { emit dashboardChanged(); });
  auto request = repository.terminatedOtherSessions(
      [shown] { shown.loading(); },
      [this, shown](const JustMessageRp&) {
        shown.succeeded([this] {
          // This changes the list in overflowDevices_ only; the dashboard has its own copy, which
          // endOtherSessions brings in line when asked to.
          if (!overflowDevices_) return;
          std::vector<Device> kept;
          for (const Device& device : overflowDevices_->devices)
            if (device.isActive.value_or(false)) kept = {device};
          overflowDevices_->devices = std::move(kept);
        });
      },
      [shown](const BaseModel& result) { shown.failed(result.message); });
  co_await std::move(request);
}

QCoro::Task<> AccountController::terminateExactSession(std::string id) {
  if (terminateExactSessionStatus_ == ReqStatus::LOADING) co_return;
  const RequestFeedback shown(this, terminateExactSessionStatus_, ctx_.find<Feedback>(),
                              [this] { emit dashboardChanged(); });
  // The callback keeps its own copy of the id to find the ended device in the list held here.
  auto request = repository.terminateExactSession(
      id, [shown] { shown.loading(); },
      [this, shown, id](const JustMessageRp&) {
        shown.succeeded([this, &id] {
          if (!overflowDevices_) return;
          auto& devices = overflowDevices_->devices;
          for (auto it = devices.begin(); it != devices.end(); ++it) {
            if (it->id == id) {
              devices.erase(it);
              break;
            }
          }
        });
      },
      [shown](const BaseModel& result) { shown.failed(result.message); });
  co_await std::move(request);
}

void AccountController::goForceToRestrictDevice(const OverflowDevices& devices) {
  OverflowDevices answer = devices;
  // The active device leaves the list, so what remains is the other sessions. The continue rule
  // counts this device on top of those listed.
  std::erase_if(answer.devices, [](const Device& d) { return d.isActive.value_or(false); });
  // A connect, a tunnel or a fast-connect search under way ends: the limit screen stays.
  ctx_.get<ConnectionController>().cancelForDeviceLimit();
  auto& store = ctx_.get<SharedStore>();
  // An answer without a token falls back to the stored one, so the process and the store end up
  // with the same token either way. It is read before the answer is moved away below.
  const std::string token = answer.token ? *answer.token : store.getEncryptedToken();
  ctx_.get<ProcessValues>().setToken(token);
  store.setEncryptedToken(token);
  overflowDevices_ = std::move(answer);
  emit dashboardChanged();
  // When the limit screen is already open, a repeated answer only refreshes its list through the
  // signal and does not stack a second screen.
  if (auto* navigator = ctx_.find<Navigator>();
      navigator && navigator->currentRoute() != kRestrictDevicesRoute)
    navigator->toNamed(kRestrictDevicesRoute);
}

}  // namespace app
