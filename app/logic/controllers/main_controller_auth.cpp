// Sign-in, sign-out, the password change, resetting the controller, and the ordered stop of a
// running tunnel before the local cache is cleared.
#include <QCoreApplication>
#include <QPointer>
#include <memory>

#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/exts.h"
#include "app/core/utils/util_services.h"
#include "app/data/models/requests.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/controllers/main_controller.h"
#include "app/logic/controllers/notification_controller.h"
#include "app/logic/plugin_port/v2ray_channel.h"
#include "app/logic/settings/app_theme.h"
#include "app/logic/traffic/traffic_sender.h"
#include "app/logic/ui/ui_services.h"

namespace app {

// Each request task is made in a statement of its own and then awaited: GCC 12 destroys the
// callback temporaries of an awaited full-expression twice.

namespace {

using namespace std::chrono_literals;

constexpr auto kStopBound = 5s;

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

QCoro::Task<> MainController::login() {
  if (loginStatus == ReqStatus::LOADING) co_return;
  if (usernameInput.empty() && passwordInput.empty()) co_return;
  const auto& services = ctx_.get<UtilServices>();
  Feedback* feedback = ctx_.find<Feedback>();
  if (usernameInput.empty() || passwordInput.empty()) {
    if (feedback)
      feedback->showError(services.translate(usernameInput.empty() ? "emailIsRequired"
                                                                     : "passwordIsRequired"));
    co_return;
  }
  QPointer<MainController> self(this);
  bool succeeded = false;
  auto request = repository.login(
      LoginRq{usernameInput, passwordInput},
      [=] {
        if (!self) return;
        loginStatus = ReqStatus::LOADING;
        if (feedback) feedback->showLoading();
        notifyListeners();
      },
      [&](const LoginRp&) { succeeded = true; },
      [=](const BaseModel& result) {
        if (!self) return;
        if (!result.code) {
          if (feedback && result.message) feedback->showError(result.message);
        } else if (*result.code == 422) {
          if (feedback) feedback->showError(result.message);
        } else if (*result.code == 500) {
          if (auto* dialogs = ctx_.find<Dialogs>())
            dialogs->showRetryBottomSheet([self] {
              if (self) startDetached(self->login());
            });
        }
        loginStatus = ReqStatus::FAILED;
        if (feedback) feedback->dismissLoading();
        notifyListeners();
      });
  co_await std::move(request);
  if (!self || !succeeded) co_return;
  usernameInput.clear();
  passwordInput.clear();
  co_await fetchData();
  if (!self) co_return;
  ctx_.get<NotificationController>().getNotification();
}

QCoro::Task<> MainController::waitForStopped(std::chrono::milliseconds bound) {
  auto shot = std::make_shared<OneShot>();
  QObject guard;
  connect(&ctx_.get<V2rayChannel>().pressureConnectionStream(),
          &ConnectionStateStream::stateReceived, &guard, [shot](qint64 code) {
            // Resumed outside the emission, which would otherwise outlive this frame's guard.
            if (code == state_codes::kDisconnected)
              QMetaObject::invokeMethod(qApp, [shot] { shot->fire(); }, Qt::QueuedConnection);
          });
  const ScheduledCall timeout = ctx_.get<Scheduler>().callAfter(bound, [shot] { shot->fire(); });
  // Named: GCC 12 destroys an awaited temporary twice, and this one holds a shared pointer.
  OneShotAwaiter wait{shot};
  co_await wait;
  timeout.cancel();
}

QCoro::Task<> MainController::stopTunnelAndWait(std::chrono::milliseconds bound) {
  if (!isLoadingOrConnected(vpnStatus)) co_return;
  isTimerRunning = false;
  reconnectAfterStop = false;
  auto stopped = waitForStopped(bound);
  startDetached(toggleVpn({.forceStop = true}));
  co_await std::move(stopped);
}

QCoro::Task<> MainController::stopTunnelAndClearCache() {
  QPointer<MainController> self(this);
  // The stop is decided before anything is cleared: the cleared status would read as "not
  // connected".
  auto stopped = stopTunnelAndWait(kStopBound);
  co_await std::move(stopped);
  if (!self) co_return;
  ctx_.get<SharedStore>().clearCache();
}

QCoro::Task<> MainController::logout() {
  if (logoutStatus == ReqStatus::LOADING) co_return;
  if (!isUserLogin(ctx_)) co_return;
  startDetached(ctx_.get<TrafficSender>().send());
  QPointer<MainController> self(this);
  Feedback* feedback = ctx_.find<Feedback>();
  bool succeeded = false;
  auto request = repository.logout(
      [=] {
        if (!self) return;
        logoutStatus = ReqStatus::LOADING;
        if (feedback) feedback->showLoading();
        notifyListeners();
      },
      [&](const JustMessageRp&) { succeeded = true; },
      [=](const BaseModel& result) {
        if (!self) return;
        logoutStatus = ReqStatus::FAILED;
        if (feedback) {
          feedback->showError(result.message);
          feedback->dismissLoading();
        }
        notifyListeners();
      });
  co_await std::move(request);
  if (!self || !succeeded) co_return;
  logoutStatus = ReqStatus::SUCCESS;
  if (feedback) feedback->dismissLoading();
  co_await stopTunnelAndClearCache();
  if (!self) co_return;
  ctx_.get<NotificationController>().clear();
  changeAppTheme(ctx_, defaultAppColors());
  if (auto* navigator = ctx_.find<Navigator>()) {
    navigator->back();
    navigator->offAllNamed("/SIGN_IN_ROUTE");
  }
}

QCoro::Task<> MainController::changePassword() {
  if (changePasswordStatus == ReqStatus::LOADING) co_return;
  if (!currentPassword || currentPassword->empty()) co_return;
  Feedback* feedback = ctx_.find<Feedback>();
  const auto& services = ctx_.get<UtilServices>();
  if (newPassword != repeatNewPassword) {
    if (feedback) feedback->showError(services.translate("newPassAndConfNewPassIsWrong"));
    co_return;
  }
  // An empty new password would be sent as a real change; refuse it here.
  if (!newPassword || newPassword->empty()) {
    if (feedback) feedback->showError(services.translate("passwordIsRequired"));
    co_return;
  }
  QPointer<MainController> self(this);
  auto request = repository.changePassword(
      ChangePasswordRq{*currentPassword, *newPassword, repeatNewPassword.value_or("")},
      [=] {
        if (!self) return;
        changePasswordStatus = ReqStatus::LOADING;
        if (feedback) feedback->showLoading();
        notifyListeners();
      },
      [=](const ChangePasswordRp&) {
        if (!self) return;
        changePasswordStatus = ReqStatus::SUCCESS;
        if (auto* navigator = ctx_.find<Navigator>()) navigator->offAllNamed("/HOME_ROUTE");
        passwordInput.clear();
        repeatNewPassword = "";
        newPassword = "";
        if (feedback) feedback->dismissLoading();
        notifyListeners();
      },
      [=](const BaseModel& result) {
        if (!self) return;
        changePasswordStatus = ReqStatus::FAILED;
        if (feedback) {
          feedback->showError(result.message);
          feedback->dismissLoading();
        }
        notifyListeners();
      });
  co_await std::move(request);
}

void MainController::cleanControllerVars() {
  pingProgress = 0;
  pingedCount = 0;
  fastConnectCandidates.clear();
  isAccountExpired = false;
  reconnectAfterStop = false;
  connectingServiceId.reset();
  overflowDevices = OverflowDevices{};
  isDashboardLoaded = false;
  pendingReconnect = false;
  cancelPinging = false;
  passwordInput.clear();
  usernameInput.clear();
  currentPassword = "";
  repeatNewPassword = "";
  for (ReqStatus* status :
       {&loginStatus, &dashboardStatus, &refreshToastStatus, &logoutStatus, &refreshStatusStatus,
        &changePasswordStatus, &terminateOtherSessionsStatus, &terminateExactSessionStatus,
        &vpnStatus})
    *status = ReqStatus::INITIAL;
}

}  // namespace app
