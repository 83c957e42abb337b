// The account's dashboard: the request with its retries, the cached one read at start, applying
// a dashboard (expiry, server refresh, restoring the selection), refresh-status, the update
// check, plan grouping and in-app notices.
#include "app/logic/controllers/account_controller.h"

#include <QDateTime>
#include <QPointer>
#include <utility>

#include "app/core/config/api_environment.h"
#include "app/core/constant/enums.h"
#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/util_services.h"
#include "app/core/utils/worker.h"
#include "app/data/models/requests.h"
#include "app/data/network/dashboard_reader.h"
#include "app/data/storage/read_effects.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/shared_store_models.h"
#include "app/data/storage/storage_keys.h"
#include "app/logic/controllers/account_display.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/controllers/request_feedback.h"
#include "app/logic/controllers/storage_notice.h"
#include "app/logic/settings/app_theme.h"
#include "app/logic/tunnel_bridge/connection_values.h"
#include "app/logic/ui/ui_services.h"

namespace app {

// Coroutine rule: see the README, "Developers".

namespace {

using namespace std::chrono_literals;

constexpr char kUpdateRoute[] = "/UPDATE_ROUTE";
constexpr char kCacheVersion[] = "2.4.0";
constexpr int kMaxRetries = 3;

bool isExpired(const LoginRp& result) {
  if (!result.data) return false;
  const Data& data = *result.data;
  if (data.user && data.user->isExpired) return *data.user->isExpired;
  return data.services && data.services->empty();
}

QCoro::Task<> storeInBackground(Context& context, std::shared_ptr<const LoginRp> dashboard) {
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<bool> storing = storeDashboard(context, std::move(dashboard));
  const bool stored = co_await std::move(storing);
  // A dashboard refused before it reached the file is told here; a write that fails later is
  // told by the store's own report.
  if (!stored)
    if (auto* notice = context.find<StorageNotice>())
      notice->report(context.get<SharedStore>().lastFailure());
}

}  // namespace

QCoro::Task<> AccountController::fetchData(FetchDataArgs args) {
  if (dashboardStatus_ == ReqStatus::LOADING && !args.forceFetch) co_return;
  QPointer<AccountController> self(this);
  Feedback* feedback = ctx_.find<Feedback>();
  const std::uint64_t request = ++dashboardRequests_;
  // The text of the dashboard held is not read again.
  std::string heldDigest = loginRp() ? loginRp()->answerDigest : std::string();
  auto fetching = repository.fetchDashboard(
      [=, this] {
        if (!self) return;
        if (args.showLoading && feedback) feedback->showLoading();
        dashboardStatus_ = ReqStatus::LOADING;
        if (args.showToast) {
          refreshToastStatus_ = ReqStatus::LOADING;
          emit dashboardChanged();
        }
      },
      [=, this](LoginRp&& result) {
        if (!self) return;
        if (result.sameAsHeld) {
          // The held dashboard changed or went meanwhile: the answer is asked for again and read.
          if (!loginRp() || loginRp()->answerDigest != result.answerDigest) {
            FetchDataArgs again = args;
            again.forceFetch = true;
            startDetached(fetchData(again));
            return;
          }
        }
        if (args.showToast) {
          refreshToastStatus_ = ReqStatus::SUCCESS;
          if (args.showToastSuccess && feedback)
            feedback->showSuccess(ctx_.get<UtilServices>().translate("successRefresh"));
        }
        if (result.sameAsHeld) {
          // What the store holds already: applied as it is, not stored again.
          applyingStoredDashboard_ = true;
          handleDashboardStates(args.showLoading, args.navigate, args.refreshServers,
                                args.reconnectIfPossible, loginRp());
          return;
        }
        handleDashboardStates(args.showLoading, args.navigate, args.refreshServers,
                              args.reconnectIfPossible, std::move(result));
      },
      [=, this](const BaseModel& result) {
        // A newer request made this one's read stale: it decides, and this one ends quietly.
        if (!self || request != dashboardRequests_) return;
        onDashboardFailure(args, result);
      },
      std::move(heldDigest));
  co_await std::move(fetching);
}

void AccountController::onDashboardFailure(const FetchDataArgs& args, const BaseModel& result) {
  dashboardStatus_ = ReqStatus::FAILED;
  const bool retryAllowed = args.retryCount < kMaxRetries;
  QPointer<AccountController> self(this);
  bool retried = false;
  auto retry = [&](std::chrono::milliseconds delay, FetchDataArgs next) {
    retried = true;
    ctx_.get<Scheduler>().callAfter(delay, [self, next] {
      // Signed out meanwhile: there is no account left to fetch.
      if (self && isUserLogin(self->ctx_)) startDetached(self->fetchData(next));
    });
  };
  auto& store = ctx_.get<SharedStore>();
  const bool deviceLimit = result.message == "overFlowDevicesState";
  if (!deviceLimit) {
    if (args.navigate) {
      if (store.holds(storage_keys::kSelectedProtocol) &&
          ctx_.get<ConnectionController>().vpnStatus() == ReqStatus::SUCCESS) {
        if (auto* navigator = ctx_.find<Navigator>()) navigator->offAllNamed(kHomeRoute);
      } else if (retryAllowed) {
        FetchDataArgs next;
        next.forceFetch = true;
        next.retryCount = args.retryCount + 1;
        retry(store.getCacheVersion() == kCacheVersion ? 3s : 1s, next);
      }
    } else if (retryAllowed) {
      FetchDataArgs next;
      next.navigate = false;
      next.retryCount = args.retryCount + 1;
      retry(3s, next);
    }
  }
  auto* feedback = ctx_.find<Feedback>();
  // An answer too large to use says so; any other failure says the refresh failed.
  const auto& texts = ctx_.get<UtilServices>();
  const std::string tooLarge = texts.translate(kAnswerTooLarge);
  const std::string failed =
      result.message == tooLarge ? tooLarge : texts.translate("failedRefresh");
  if (args.showLoading && feedback) feedback->dismissLoading();
  if (args.showToast) {
    refreshToastStatus_ = ReqStatus::FAILED;
    emit dashboardChanged();
    if (feedback) feedback->showError(failed);
  }
  // A sign-in waiting on this dashboard must not leave the window masked: the last attempt
  // fails the sign-in. The device-limit answer has its own screen and says nothing here.
  if (!retried) emit dashboardGaveUp(deviceLimit, failed);
}

void AccountController::handleDashboardStates(bool showLoading, bool navigate, bool refreshServers,
                                              bool reconnectIfPossible, SharedDashboard result) {
  auto* feedback = ctx_.find<Feedback>();
  if (showLoading && feedback) feedback->dismissLoading();
  dashboardStatus_ = ReqStatus::SUCCESS;
  emit dashboardApplied();
  // Moved in, never copied: the store writes out the same dashboard off the UI thread, and a
  // clear below or later still wins.
  std::shared_ptr<const LoginRp> replaced = dashboard().share();
  dashboard() = std::move(result);
  if (replaced && replaced != dashboard().share()) ctx_.get<Worker>().release(std::move(replaced));
  // The dashboard just read from the store is what the store holds: it is not written out again.
  if (!std::exchange(applyingStoredDashboard_, false))
    startDetached(storeInBackground(ctx_, dashboard().share()));
  isDashboardLoaded_ = true;

  const Data* data = loginRp()->data ? &*loginRp()->data : nullptr;
  ctx_.get<ConnectionValues>().childProtectionEnabled =
      data && data->user && data->user->isChildProtectionEnabled.value_or(false);

  auto& store = ctx_.get<SharedStore>();
  const bool expired = isExpired(*loginRp());
  if (expired) {
    setAccountExpired(true);
    store.setIsExpire(true);
    ctx_.get<ConnectionController>().disconnectIfStillActive();
    emit dashboardChanged();
  }
  if (store.getIsExpire() && !expired) startDetached(refreshStatus());

  // The selection follows: restored from this dashboard, or its server refreshed.
  emit serversApplied(refreshServers, reconnectIfPossible);
  if (!refreshServers) {
    if (navigate) {
      if (auto* navigator = ctx_.find<Navigator>()) navigator->offAllNamed(kHomeRoute);
    }
    if (feedback) feedback->dismissLoading();
  }

  emit dashboardChanged();
  if (refreshServers) store.setLastUpdateServers(ctx_.get<Scheduler>().now());
  store.setCacheVersion();
  std::string description;
  if (data && data->metaData) {
    for (const AppData& item : *data->metaData) {
      if (item.name == "App Description") {
        description = item.value.value_or("");
        break;
      }
    }
  }
  store.setAppDescription(description);
  changeAppTheme(ctx_, data ? data->appColors : std::nullopt);
}

QCoro::Task<> AccountController::clearCacheAndRefetch() {
  QPointer<AccountController> self(this);
  auto cleared = ctx_.get<ConnectionController>().stopTunnelAndClearCache(/*keepIdentity=*/true);
  co_await std::move(cleared);
  if (!self) co_return;
  auto fetching = fetchData({.forceFetch = true, .navigate = true, .showLoading = true});
  co_await std::move(fetching);
}

QCoro::Task<> AccountController::refreshStatus() {
  if (refreshStatusStatus_ == ReqStatus::LOADING) co_return;
  refreshStatusStatus_ = ReqStatus::LOADING;
  const RequestFeedback shown(this, refreshStatusStatus_, ctx_.find<Feedback>(),
                              [this] { emit dashboardChanged(); });
  auto request =
      repository.refreshStatus([shown] { shown.loading(); },
                               [this, shown](const JustMessageRp&) {
                                 shown.succeeded([this] {
                                   setAccountExpired(false);
                                   ctx_.get<SharedStore>().setIsExpire(false);
                                 });
                               },
                               [shown](const BaseModel&) { shown.failed(std::nullopt); });
  co_await std::move(request);
}

QCoro::Task<> AccountController::checkAppUpdate(AppUpdateCallback callback) {
  if (appUpdateChecked_) co_return;
  appUpdateChecked_ = true;
  QPointer<AccountController> self(this);
  const std::string running = ctx_.get<ApiEnvironment>().currentAppVersion.toStdString();
  auto request = repository.appUpdate(
      AppUpdateRq{"WINDOWS", Json(running)}, [] {},
      [=, this](const AppUpdateRp& answer) {
        if (!self) return;
        if (answer.version && isNewerVersion(*answer.version, running)) {
          availableUpdate_ = answer;
          if (callback) callback(true, answer);
          if (auto* navigator = ctx_.find<Navigator>()) navigator->offAllNamed(kUpdateRoute);
        } else if (callback) {
          callback(false, std::nullopt);
        }
      },
      [=](const BaseModel&) {
        // Not answered (no network yet, a host not yet resolved at start): the check is asked
        // again later, or a required update would be missed for the whole run.
        if (self) self->appUpdateChecked_ = false;
        if (callback) callback(false, std::nullopt);
      });
  co_await std::move(request);
}

std::map<std::int64_t, std::vector<Plans>> AccountController::getPlanListUsers() {
  const auto& dashboard = loginRp();
  if (!dashboard || !dashboard->data || !dashboard->data->plans) return {};
  return groupPlansByUserCount(*dashboard->data->plans);
}

std::optional<std::vector<InAppNotification>> AccountController::handleInAppNotification() {
  if (!isDashboardLoaded_) {
    QPointer<AccountController> self(this);
    ctx_.get<Scheduler>().callAfter(1s, [self] {
      if (self) self->handleInAppNotification();
    });
    return std::nullopt;
  }
  const auto& dashboard = loginRp();
  if (!dashboard || !dashboard->data || !dashboard->data->notifications) return {{}};
  auto& store = ctx_.get<SharedStore>();
  UnseenNotices unseen = unseenNotices(*dashboard->data->notifications,
                                       store.get(storage_keys::kReceivedNotification, ""));
  if (!unseen.notices.empty()) store.set(storage_keys::kReceivedNotification, unseen.received);
  if (auto* dialogs = ctx_.find<Dialogs>())
    for (const InAppNotification& notice : unseen.notices)
      dialogs->showInAppNotifBottomSheet(notice);
  return std::move(unseen.notices);
}

const SharedDashboard& AccountController::loginRp() const {
  return ctx_.get<ConnectionValues>().dashboard;
}

SharedDashboard& AccountController::dashboard() { return ctx_.get<ConnectionValues>().dashboard; }

QCoro::Task<> AccountController::readCachedDashboard() {
  QPointer<AccountController> self(this);
  const std::uint64_t changesBefore = ctx_.get<SharedStore>().dashboardChanges();
  StoredDashboardRead read;
  // A stored value of the wrong kind reads as nothing stored.
  try {
    // Coroutine rule: see the README, "Developers".
    QCoro::Task<StoredDashboardRead> reading = readStoredDashboard(ctx_);
    read = co_await std::move(reading);
  } catch (const std::exception&) {
  }
  if (!self) co_return;
  // What the read noted (the app name, the crash reporter's user, the image pre-cache), unless
  // the store was cleared or written anew meanwhile (a sign-out, a newer dashboard).
  if (ctx_.get<SharedStore>().dashboardChanges() == changesBefore)
    applyReadEffects(ctx_, read.effects);
  std::optional<LoginRp>& cached = read.dashboard;
  readingCachedDashboard_ = false;
  // Cleared or stored anew meanwhile, or a dashboard already came: the cached one is older.
  if (cached && !dashboard() && ctx_.get<SharedStore>().dashboardChanges() == changesBefore) {
    dashboard() = std::move(cached);
    applyingStoredDashboard_ = true;
    handleDashboardStates(false, false, false, false, loginRp());
    applyingStoredDashboard_ = false;
  }
  emit cachedDashboardReadEnded();
}

AccountController::AccountController(Context& ctx) : repository(ctx), ctx_(ctx) {}

AccountController::~AccountController() = default;

void AccountController::onInit() {
  if (initialised_) return;
  initialised_ = true;
  readingCachedDashboard_ = true;
  startDetached(readCachedDashboard());
}

void AccountController::setAccountExpired(bool expired) {
  isAccountExpired_ = expired;
  // The connection refuses plain connects for an expired account.
  ctx_.get<ConnectionController>().setAccountExpired(expired);
}

void AccountController::selectedServerGone() {
  ctx_.get<SharedStore>().clearVpnCache();
  dashboardStatus_ = ReqStatus::FAILED;
  emit dashboardChanged();
}

void AccountController::releaseDashboard() {
  std::shared_ptr<const LoginRp> released = dashboard().share();
  dashboard().reset();
  isDashboardLoaded_ = false;
  if (released) ctx_.get<Worker>().release(std::move(released));
  emit dashboardChanged();
}

void AccountController::reset() {
  setAccountExpired(false);
  overflowDevices_ = OverflowDevices{};
  isDashboardLoaded_ = false;
  for (ReqStatus* status : {&dashboardStatus_, &refreshToastStatus_, &refreshStatusStatus_,
                            &terminateOtherSessionsStatus_, &terminateExactSessionStatus_})
    *status = ReqStatus::INITIAL;
}

}  // namespace app
