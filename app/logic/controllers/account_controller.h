#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/core/constant/enums.h"
#include "app/data/models/app_update_rp.h"
#include "app/data/models/dashboard_items.h"
#include "app/data/models/login_rp.h"
#include "app/data/models/shared_dashboard.h"
#include "app/data/network/repository/app_repository.h"
#include "app/logic/controllers/signed_in.h"

namespace app {

class Context;

// The named arguments of AccountController::fetchData.
struct FetchDataArgs {
  bool forceFetch = false;
  bool navigate = true;
  bool reconnectIfPossible = false;
  bool refreshServers = false;
  int retryCount = 0;
  bool showLoading = false;
  bool showToast = false;
  bool showToastSuccess = true;
};

// What checkAppUpdate hands its caller: whether an update is offered, and the offer.
using AppUpdateCallback = std::function<void(bool newUpdate, std::optional<AppUpdateRp>)>;

// The account: the dashboard (its request with retries, the cached one read at start, applying
// a new one), the account's expiry, the devices and their sessions, the plans, the update offer
// and the in-app notices. Lives in the Context.
//
// The dashboard request, applying it and the update check are in account_controller.cpp, the
// devices in account_devices.cpp.
class AccountController : public QObject {
  Q_OBJECT

 public:
  explicit AccountController(Context& ctx);
  ~AccountController() override;

  AppRepository repository;

  // --- State, read only ------------------------------------------------------------------------
  // The current dashboard document (replaced on every refresh); shared with the configuration
  // builder through ConnectionValues.
  const SharedDashboard& loginRp() const;
  const std::optional<OverflowDevices>& overflowDevices() const { return overflowDevices_; }
  bool isAccountExpired() const { return isAccountExpired_; }
  bool isDashboardLoaded() const { return isDashboardLoaded_; }
  ReqStatus dashboardStatus() const { return dashboardStatus_; }
  ReqStatus refreshToastStatus() const { return refreshToastStatus_; }
  ReqStatus refreshStatusStatus() const { return refreshStatusStatus_; }
  ReqStatus terminateOtherSessionsStatus() const { return terminateOtherSessionsStatus_; }
  ReqStatus terminateExactSessionStatus() const { return terminateExactSessionStatus_; }
  const std::optional<AppUpdateRp>& availableUpdate() const { return availableUpdate_; }
  // An update offered that the user must take: no screen may send the user home past it.
  bool updateRequired() const { return availableUpdate_ && !availableUpdate_->isOptional; }
  bool appUpdateChecked() const { return appUpdateChecked_; }
  // Whether the start's one read of the cached dashboard (on the Worker, begun by onInit) is
  // under way; once it ends, its dashboard, when there was a usable one, is in loginRp().
  bool readingCachedDashboard() const { return readingCachedDashboard_; }

  // --- The dashboard -----------------------------------------------------------------------------
  // The one entry of every dashboard request; failures retry on the scheduler.
  QCoro::Task<> fetchData(FetchDataArgs args = {});
  // Applies a dashboard: it moves in, never copied, is stored off the UI thread and announced
  // to the selection (serversApplied); the one it replaces is freed on the Worker.
  void handleDashboardStates(bool showLoading, bool navigate, bool refreshServers,
                             bool reconnectIfPossible, SharedDashboard result);
  // The selection found its server gone from the dashboard just applied with a server refresh:
  // the cached account data goes and the request counts as failed.
  void selectedServerGone();
  QCoro::Task<> refreshStatus();
  // Acts once per run once answered; a check that got no answer may be asked again
  // (appUpdateChecked() is false again when its callback runs).
  QCoro::Task<> checkAppUpdate(AppUpdateCallback callback);
  std::map<std::int64_t, std::vector<Plans>> getPlanListUsers();
  // The notices shown now, or none when it deferred itself until a dashboard is applied.
  std::optional<std::vector<InAppNotification>> handleInAppNotification();

  // The splash's clear-cache: the cached account data goes the way of every clear (the stop
  // first), the session stays, and the dashboard is fetched again with the mask.
  QCoro::Task<> clearCacheAndRefetch();
  // The update offer's screen has closed: the home screen shows the notices it held back.
  void updateOfferClosed() { emit dashboardChanged(); }

  // --- Devices (account_devices.cpp) -------------------------------------------------------------
  QCoro::Task<> terminateOtherSessions();
  QCoro::Task<> terminateExactSession(std::string id);
  // The devices screen from the settings: with a dashboard user, lists that user's devices
  // (nothing happens when there are none); without one, opens the screen as it is.
  void openDevices();
  // Ends one device's session. On the devices screen the list shown is the dashboard user's
  // own, so a removal also leaves the dashboard's list.
  QCoro::Task<> endDeviceSession(std::string id, bool mirrorInDashboard);
  // Ends every other session; on the devices screen the dashboard's list keeps only this one.
  QCoro::Task<> endOtherSessions(bool mirrorInDashboard);
  // The device-limit screen's continue: fetches the dashboard with the loading mask when the
  // devices listed plus this one stay within the allowed count.
  void continueFromDeviceLimit();
  // The device-limit answer: disconnect when connected, keep its token, open the limit screen.
  void goForceToRestrictDevice(const OverflowDevices& devices);

  // --- Life cycle ------------------------------------------------------------------------------
  // Begins the one read of the cached dashboard.
  void onInit();
  // Returns the account's transient state to its initial values after a cleared cache; the
  // dashboard itself is cleared with the store.
  void reset();
  // At a sign-out: the old account's dashboard is let go of (freed on the Worker), not kept
  // hidden.
  void releaseDashboard();

 signals:
  // The dashboard and what comes with it: its request statuses, expiry, the device lists and
  // the update offer.
  void dashboardChanged();
  // The read of the cached dashboard has ended (see readingCachedDashboard).
  void cachedDashboardReadEnded();
  // A dashboard was applied; or the request gave up after its last attempt, with the text that
  // says why (the device-limit answer says nothing, having its own screen). A sign-in waiting
  // on the dashboard ends with these.
  void dashboardApplied();
  void dashboardGaveUp(bool deviceLimit, const std::string& failedText);
  // The dashboard just applied is in loginRp(): the selection is restored from it, or with
  // `refreshServers` its selected server refreshed.
  void serversApplied(bool refreshServers, bool reconnectIfPossible);

 private:
  friend class AccountControllerTestAccess;

  SharedDashboard& dashboard();
  void setAccountExpired(bool expired);
  QCoro::Task<> readCachedDashboard();
  void onDashboardFailure(const FetchDataArgs& args, const BaseModel& result);

  std::optional<OverflowDevices> overflowDevices_;
  bool isAccountExpired_ = false;
  bool isDashboardLoaded_ = false;
  ReqStatus dashboardStatus_ = ReqStatus::INITIAL;
  // Counts the dashboard requests sent: a newer one makes the read of an older one stale.
  std::uint64_t dashboardRequests_ = 0;
  ReqStatus refreshToastStatus_ = ReqStatus::INITIAL;
  ReqStatus refreshStatusStatus_ = ReqStatus::INITIAL;
  ReqStatus terminateOtherSessionsStatus_ = ReqStatus::INITIAL;
  ReqStatus terminateExactSessionStatus_ = ReqStatus::INITIAL;
  std::optional<AppUpdateRp> availableUpdate_;
  bool appUpdateChecked_ = false;
  bool initialised_ = false;
  bool readingCachedDashboard_ = false;
  // While a dashboard the store already holds is applied (the one read from it at start, or the
  // held one that a refresh brought again): it is not stored again.
  bool applyingStoredDashboard_ = false;

  Context& ctx_;
};

}  // namespace app
