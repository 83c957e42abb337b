// The account half of MainController: the dashboard request with its retries, applying a
// dashboard (expiry, server refresh, restoring the selection), refresh-status, the update check,
// plan grouping, in-app notices and session termination.
#include <QDateTime>
#include <QPointer>

#include "app/core/config/api_environment.h"
#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/exts.h"
#include "app/core/utils/util_services.h"
#include "app/data/models/requests.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/shared_store_models.h"
#include "app/data/storage/storage_keys.h"
#include "app/logic/controllers/account_display.h"
#include "app/logic/controllers/main_controller.h"
#include "app/logic/plugin_port/connection_values.h"
#include "app/logic/settings/app_theme.h"
#include "app/logic/ui/ui_services.h"

namespace app {

// Coroutine rule: see the README, "Developers".

namespace {

using namespace std::chrono_literals;

constexpr char kHomeRoute[] = "/HOME_ROUTE";
constexpr char kUpdateRoute[] = "/UPDATE_ROUTE";
constexpr char kCacheVersion[] = "2.4.0";
// Retry limit, not attempt limit: retryCount 0, 1 and 2 each schedule another fetch, and a failure
// at 3 does not, so one fetch can lead to four requests in total.
constexpr int kMaxRetries = 3;

// An explicit flag on the user wins, even when it says false beside an empty service list. Without
// the flag, a service list that is present but empty counts as expired, while a missing list or
// missing data does not.
bool isExpired(const LoginRp& result) {
  if (!result.data) return false;
  const Data& data = *result.data;
  if (data.user && data.user->isExpired) return *data.user->isExpired;
  return data.services && data.services->empty();
}

// An absent value is compared as JSON null, so two absent values are equal and an absent one
// differs from any string. A string against a non-string is a change whatever the text, as with
// "1" against 1. Other kinds are compared by their serialized text.
bool configChanged(const std::optional<RawJson>& a, const std::optional<RawJson>& b) {
  const Json first = a ? a->value() : Json(nullptr);
  const Json second = b ? b->value() : Json(nullptr);
  if (first.is_string() != second.is_string()) return true;
  if (first.is_string()) return first.get<std::string>() != second.get<std::string>();
  return first.dump() != second.dump();
}

// The dashboard is taken by value so that the coroutine frame owns it: the caller holds only a
// reference and returns without waiting. The context is not copied and has to outlive the write.
QCoro::Task<> storeInBackground(Context& context, LoginRp dashboard) {
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<bool> storing = storeDashboard(context, std::move(dashboard));
  co_await std::move(storing);
}

// Looks only into the first country: when that one has no servers the result is null, even if a
// later country has some. The pointer leads into the given protocol, so it holds only as long as
// that object lives unchanged.
const VpnService* firstServer(const Protocols& protocol) {
  if (!protocol.countries || protocol.countries->empty()) return nullptr;
  const auto& servers = protocol.countries->front().servers;
  if (!servers || servers->empty()) return nullptr;
  return &servers->front();
}

}  // namespace

// Sends one dashboard request and hands the answer to handleDashboardStates() or
// onDashboardFailure(). Awaiting it covers this one attempt only; retries are scheduled separately
// and run detached. Each callback tests self first, because the controller may be destroyed while
// the request is under way.
QCoro::Task<> MainController::fetchData(FetchDataArgs args) {
  // A second fetch is dropped while one is loading, unless it is forced. The status turns to
  // LOADING in the request's start callback, not here.
  if (dashboardStatus_ == ReqStatus::LOADING && !args.forceFetch) co_return;
  QPointer<MainController> self(this);
  Feedback* feedback = ctx_.find<Feedback>();
  auto request = repository.fetchDashboard(
      [=] {
        if (!self) return;
        if (args.showLoading && feedback) feedback->showLoading();
        dashboardStatus_ = ReqStatus::LOADING;
        if (args.showToast) {
          refreshToastStatus_ = ReqStatus::LOADING;
          emit dashboardChanged();
        }
      },
      [=](const LoginRp& result) {
        if (!self) return;
        if (args.showToast) {
          refreshToastStatus_ = ReqStatus::SUCCESS;
          if (args.showToastSuccess && feedback)
            feedback->showSuccess(ctx_.get<UtilServices>().translate("successRefresh"));
        }
        handleDashboardStates(args.showLoading, args.navigate, args.refreshServers,
                              args.reconnectIfPossible, result);
      },
      [=](const BaseModel& result) {
        if (self) onDashboardFailure(args, result);
      });
  co_await std::move(request);
}

// Decides between going home, retrying later and giving up, then settles the toast and any waiting
// sign-in. The device-limit answer is never retried.
void MainController::onDashboardFailure(const FetchDataArgs& args, const BaseModel& result) {
  dashboardStatus_ = ReqStatus::FAILED;
  const bool retryAllowed = args.retryCount < kMaxRetries;
  QPointer<MainController> self(this);
  // Tells the sign-in check at the end whether another attempt is coming; as long as one is,
  // loginStatus_ stays LOADING.
  bool retried = false;
  auto retry = [&](std::chrono::milliseconds delay, FetchDataArgs next) {
    retried = true;
    // This runs after the method has returned, so it captures self and next by value instead of
    // using the references held by the outer lambda.
    ctx_.get<Scheduler>().callAfter(delay, [self, next] {
      // Signed out meanwhile: there is no account left to fetch.
      if (self && isUserLogin(self->ctx_)) startDetached(self->fetchData(next));
    });
  };
  auto& store = ctx_.get<SharedStore>();
  const bool deviceLimit = result.message == "overFlowDevicesState";
  if (!deviceLimit) {
    if (args.navigate) {
      // With a stored protocol and the VPN connected, the home screen can open without a fresh
      // dashboard, so no retry is scheduled on this path.
      if (store.get(storage_keys::kSelectedProtocol) && vpnStatus_ == ReqStatus::SUCCESS) {
        if (auto* navigator = ctx_.find<Navigator>()) navigator->offAllNamed(kHomeRoute);
      } else if (retryAllowed) {
        // The arguments start from their defaults and take over only the count. Loading, toast and
        // server-refresh wishes of the failed call are not carried into the retry.
        FetchDataArgs next;
        // Forced, so the retry is not dropped by the LOADING check in fetchData() if another fetch
        // has begun in the meantime.
        next.forceFetch = true;
        next.retryCount = args.retryCount + 1;
        retry(store.getCacheVersion() == kCacheVersion ? 3s : 1s, next);
      }
    } else if (retryAllowed) {
      FetchDataArgs next;
      // A fetch that was not meant to navigate must not start doing so on its retry, when the user
      // may be on another screen.
      next.navigate = false;
      next.retryCount = args.retryCount + 1;
      retry(3s, next);
    }
  }
  auto* feedback = ctx_.find<Feedback>();
  if (args.showLoading && feedback) feedback->dismissLoading();
  if (args.showToast) {
    refreshToastStatus_ = ReqStatus::FAILED;
    emit dashboardChanged();
    if (feedback) feedback->showError(ctx_.get<UtilServices>().translate("failedRefresh"));
  }
  // A sign-in waiting on this dashboard must not leave the window masked: the last attempt
  // fails the sign-in. The device-limit answer has its own screen and says nothing here.
  if (loginStatus_ == ReqStatus::LOADING && !retried) {
    loginStatus_ = ReqStatus::FAILED;
    if (feedback) {
      feedback->dismissLoading();
      if (!deviceLimit) feedback->showError(ctx_.get<UtilServices>().translate("failedRefresh"));
    }
    emit requestsChanged();
  }
}

// Applies a fresh dashboard in a fixed order: statuses and the in-memory copy first, then expiry,
// then the server selection, and the signals once these agree. The selection step reads the
// dashboard back from the controller, so it must come after the assignment.
void MainController::handleDashboardStates(bool showLoading, bool navigate, bool refreshServers,
                                           bool reconnectIfPossible, const LoginRp& result) {
  auto* feedback = ctx_.find<Feedback>();
  if (showLoading && feedback) feedback->dismissLoading();
  dashboardStatus_ = ReqStatus::SUCCESS;
  loginStatus_ = ReqStatus::SUCCESS;
  dashboard() = result;
  isDashboardLoaded_ = true;
  // Written out and encrypted off the UI thread; a clear below or later still wins.
  startDetached(storeInBackground(ctx_, result));

  // Points into result, not into the stored copy, and is null when the answer carries no data.
  // Each later use allows for that.
  const Data* data = result.data ? &*result.data : nullptr;
  ctx_.get<ConnectionValues>().childProtectionEnabled =
      data && data->user && data->user->isChildProtectionEnabled.value_or(false);

  auto& store = ctx_.get<SharedStore>();
  const bool expired = isExpired(result);
  if (expired) {
    isAccountExpired_ = true;
    store.setIsExpire(true);
    disconnectIfStillActive();
    emit dashboardChanged();
  }
  // The store still says expired but this dashboard does not, so refreshStatus() is asked. Only
  // its success clears the stored flag and isAccountExpired_; after a failure both stay, and the
  // next dashboard that is not expired asks again.
  if (store.getIsExpire() && !expired) startDetached(refreshStatus());

  if (refreshServers) {
    // False means the current selection could not be carried over to the new dashboard: nothing
    // was selected, the protocol is gone, or it has no server to fall back on. The cached VPN data
    // is then dropped and the status corrected to FAILED.
    if (!refreshSelectedServer(reconnectIfPossible)) {
      store.clearVpnCache();
      dashboardStatus_ = ReqStatus::FAILED;
      emit dashboardChanged();
    }
  } else {
    restoreSelection(navigate);
  }

  emit dashboardChanged();
  emit connectionChanged();
  if (refreshServers) store.setLastUpdateServers(ctx_.get<UtilServices>().now());
  store.setCacheVersion();
  // Stays empty when the metadata has no such entry, and is stored even then, so a description
  // from an earlier dashboard does not linger. The first entry with the name wins.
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

// Rebuilds the selection from what was stored earlier and what the dashboard offers now. A stored
// server is kept without checking that the dashboard still lists it; that comparison belongs to
// refreshSelectedServer().
void MainController::restoreSelection(bool navigate) {
  const Data* data = loginRp() && loginRp()->data ? &*loginRp()->data : nullptr;
  // A named empty list gives the reference below something to bind to when there are no services,
  // and lets the conditional yield a reference instead of copying the list.
  const std::vector<Protocols> none;
  const std::vector<Protocols>& services = data && data->services ? *data->services : none;
  std::optional<Protocols> storedProtocol;
  std::optional<VpnService> storedServer;
  // Stored values that cannot be read count as not stored. The protocol is read first, so if it
  // throws the server is not read either, while a failure on the server alone keeps the protocol.
  try {
    storedProtocol = getSelectedProtocol(ctx_);
    storedServer = getSelectedVpnService(ctx_);
  } catch (const std::exception&) {
  }
  if (!storedProtocol) {
    if (!services.empty()) selectedProtocol_ = services.front();
    bool found = false;
    for (const Protocols& protocol : services) {
      if (!protocol.countries) continue;
      for (const CountryServices& country : *protocol.countries) {
        // Skips countries without servers: if the first has none and the second has two, the first
        // server of the second is taken.
        if (!country.servers || country.servers->empty()) continue;
        if (storedServer) {
          setVpnService(*storedServer);
        } else {
          selectedVpnService_ = country.servers->front();
        }
        getCountryName();
        found = true;
        break;
      }
      // The inner break leaves only the country loop; without this one a later protocol would
      // overwrite the choice.
      if (found) break;
    }
  } else {
    // Cleared first so that an empty value after the loop means no service has the stored icon.
    selectedProtocol_.reset();
    for (const Protocols& protocol : services) {
      if (protocol.icon == storedProtocol->icon) {
        selectedProtocol_ = protocol;
        break;
      }
    }
    // The first service replaces a protocol that is no longer offered. With no services at all the
    // stored one is kept, so selectedProtocol_ has a value when it is dereferenced below.
    if (!selectedProtocol_)
      selectedProtocol_ = services.empty() ? *storedProtocol : services.front();
    if (storedServer) {
      setVpnService(*storedServer);
    } else if (const VpnService* first = firstServer(*selectedProtocol_)) {
      setVpnService(*first);
    }
  }
  if (navigate) {
    if (auto* navigator = ctx_.find<Navigator>()) navigator->offAllNamed(kHomeRoute);
  }
  if (auto* feedback = ctx_.find<Feedback>()) feedback->dismissLoading();
}

// Takes the server over and reconnects at once if the VPN is up and the caller allows it.
// Otherwise pendingReconnect_ remembers the need, and a later refreshSelectedServer() that may
// reconnect acts on it even if the configuration has not changed again.
void MainController::reconnectStep(const VpnService& server, bool reconnectIfPossible) {
  selectedVpnService_ = server;
  if (vpnStatus_ == ReqStatus::SUCCESS && reconnectIfPossible) {
    pendingReconnect_ = false;
    startDetached(toggleVpn({.reconnect = true}));
  } else {
    pendingReconnect_ = true;
  }
}

// Matches the protocol by icon and the server by id, then brings the selection up to date. When
// the server has disappeared, the tunnel is stopped and the protocol's first server takes its
// place.
bool MainController::refreshSelectedServer(bool reconnectIfPossible) {
  if (!selectedProtocol_ || !selectedVpnService_) return false;
  const Data* data = loginRp() && loginRp()->data ? &*loginRp()->data : nullptr;
  if (!data || !data->services) return false;
  const Protocols* found = nullptr;
  for (const Protocols& protocol : *data->services) {
    if (protocol.icon == selectedProtocol_->icon) {
      found = &protocol;
      break;
    }
  }
  if (!found) return false;
  bool matched = false;
  if (found->countries) {
    for (const CountryServices& country : *found->countries) {
      if (!country.servers) continue;
      for (const VpnService& server : *country.servers) {
        if (!selectedVpnService_ || server.id != selectedVpnService_->id) continue;
        matched = true;
        // Compared against the old selection, so this has to happen before selectedVpnService_ is
        // overwritten below.
        if (configChanged(server.authorizationString, selectedVpnService_->authorizationString))
          reconnectStep(server, reconnectIfPossible);
        else if (pendingReconnect_ && reconnectIfPossible)
          reconnectStep(server, reconnectIfPossible);
        setSelectedVpnService(ctx_, server);
        selectedVpnService_ = server;
        getCountryName();
        emit connectionChanged();
        break;
      }
    }
  }
  // A copy, so that the fallback server found below points into this local and not into the
  // dashboard.
  const Protocols protocol = *found;
  selectedProtocol_ = protocol;
  if (!matched) {
    const VpnService* first = firstServer(protocol);
    if (!first) return false;
    disconnectIfStillActive();
    setVpnService(*first);
  }
  for (const Protocols& candidate : *data->services) {
    if (candidate.id == protocol.id) {
      selectedProtocol_ = candidate;
      break;
    }
  }
  return true;
}

QCoro::Task<> MainController::refreshStatus() {
  // Each dashboard that disagrees with the stored expiry starts this call, so a second one is
  // turned away while the first is running.
  if (refreshStatusStatus_ == ReqStatus::LOADING) co_return;
  refreshStatusStatus_ = ReqStatus::LOADING;
  QPointer<MainController> self(this);
  Feedback* feedback = ctx_.find<Feedback>();
  auto request = repository.refreshStatus(
      [=] {
        if (!self) return;
        refreshStatusStatus_ = ReqStatus::LOADING;
        if (feedback) feedback->showLoading();
      },
      [=](const JustMessageRp&) {
        if (!self) return;
        if (feedback) feedback->dismissLoading();
        isAccountExpired_ = false;
        ctx_.get<SharedStore>().setIsExpire(false);
        refreshStatusStatus_ = ReqStatus::SUCCESS;
        emit dashboardChanged();
      },
      [=](const BaseModel&) {
        if (!self) return;
        refreshStatusStatus_ = ReqStatus::FAILED;
        if (feedback) feedback->dismissLoading();
      });
  co_await std::move(request);
}

QCoro::Task<> MainController::checkAppUpdate(AppUpdateCallback callback) {
  // One check per controller: the flag is set before the request, so a failed check is not
  // repeated, and cleanControllerVars() leaves it set. A later call returns without invoking its
  // callback.
  if (appUpdateChecked_) co_return;
  appUpdateChecked_ = true;
  QPointer<MainController> self(this);
  const std::string running = ctx_.get<ApiEnvironment>().currentAppVersion.toStdString();
  auto request = repository.appUpdate(
      AppUpdateRq{"WINDOWS", Json(running)}, [] {},
      [=](const AppUpdateRp& answer) {
        if (!self) return;
        // An answer without a version counts as no update. The callback runs before the
        // navigation, which replaces the open screens.
        if (answer.version && isNewerVersion(*answer.version, running)) {
          availableUpdate_ = answer;
          if (callback) callback(true, answer);
          if (auto* navigator = ctx_.find<Navigator>()) navigator->offAllNamed(kUpdateRoute);
        } else if (callback) {
          callback(false, std::nullopt);
        }
      },
      [=](const BaseModel&) {
        if (callback) callback(false, std::nullopt);
      });
  co_await std::move(request);
}

std::map<std::int64_t, std::vector<Plans>> MainController::getPlanListUsers() {
  const auto& dashboard = loginRp();
  if (!dashboard || !dashboard->data || !dashboard->data->plans) return {};
  return groupPlansByUserCount(*dashboard->data->plans);
}

std::optional<std::vector<InAppNotification>> MainController::handleInAppNotification() {
  if (!isDashboardLoaded_) {
    QPointer<MainController> self(this);
    // Until a dashboard has been applied this polls once a second. The caller has its nullopt by
    // then, so notices found later reach the user through the dialogs, not through the return
    // value.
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
  // Written only when there is something new, so an ordinary call leaves the stored record as it
  // was.
  if (!unseen.notices.empty()) store.set(storage_keys::kReceivedNotification, unseen.received);
  if (auto* dialogs = ctx_.find<Dialogs>())
    for (const InAppNotification& notice : unseen.notices)
      dialogs->showInAppNotifBottomSheet(notice);
  // The explicit move matters: a member of a local is not moved implicitly on return, so the list
  // would be copied.
  return std::move(unseen.notices);
}

QCoro::Task<> MainController::terminateOtherSessions() {
  if (terminateOtherSessionsStatus_ == ReqStatus::LOADING) co_return;
  QPointer<MainController> self(this);
  Feedback* feedback = ctx_.find<Feedback>();
  auto request = repository.terminatedOtherSessions(
      [=] {
        if (!self) return;
        terminateOtherSessionsStatus_ = ReqStatus::LOADING;
        if (feedback) feedback->showLoading();
      },
      [=](const JustMessageRp&) {
        if (!self) return;
        terminateOtherSessionsStatus_ = ReqStatus::SUCCESS;
        if (feedback) feedback->dismissLoading();
        if (overflowDevices_) {
          std::vector<Devices> kept;
          for (const Devices& device : overflowDevices_->devices)
            if (device.isActive.value_or(false)) kept = {device};
          overflowDevices_->devices = std::move(kept);
        }
        emit requestsChanged();
        emit dashboardChanged();
      },
      [=](const BaseModel& result) {
        if (!self) return;
        terminateOtherSessionsStatus_ = ReqStatus::FAILED;
        if (feedback) {
          feedback->showError(result.message);
          feedback->dismissLoading();
        }
        emit requestsChanged();
        emit dashboardChanged();
      });
  co_await std::move(request);
}

// The id is taken by value because the callbacks, which copy it again, run after the caller's
// argument may be gone.
QCoro::Task<> MainController::terminateExactSession(std::string id) {
  if (terminateExactSessionStatus_ == ReqStatus::LOADING) co_return;
  QPointer<MainController> self(this);
  Feedback* feedback = ctx_.find<Feedback>();
  auto request = repository.terminateExactSession(
      id,
      [=] {
        if (!self) return;
        terminateExactSessionStatus_ = ReqStatus::LOADING;
        if (feedback) feedback->showLoading();
      },
      [=](const JustMessageRp&) {
        if (!self) return;
        terminateExactSessionStatus_ = ReqStatus::SUCCESS;
        if (feedback) feedback->dismissLoading();
        if (overflowDevices_) {
          auto& devices = overflowDevices_->devices;
          for (auto it = devices.begin(); it != devices.end(); ++it) {
            if (it->id == id) {
              devices.erase(it);
              // Erasing invalidates the iterator, so the loop has to end here.
              break;
            }
          }
        }
        emit requestsChanged();
        emit dashboardChanged();
      },
      [=](const BaseModel& result) {
        if (!self) return;
        terminateExactSessionStatus_ = ReqStatus::FAILED;
        if (feedback) {
          feedback->showError(result.message);
          feedback->dismissLoading();
        }
        emit requestsChanged();
        emit dashboardChanged();
      });
  co_await std::move(request);
}

}  // namespace app
