// Sign-in, sign-out, the password change and resetting the controller.
#include <QPointer>

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/util_services.h"
#include "app/data/models/requests.h"
#include "app/logic/controllers/main_controller.h"
#include "app/logic/controllers/notification_controller.h"
#include "app/logic/traffic/traffic_sender.h"
#include "app/logic/ui/ui_services.h"

namespace app {

// Coroutine rule: see the README, "Developers".

QCoro::Task<> MainController::login() {
  if (loginStatus_ == ReqStatus::LOADING) co_return;
  // Two empty fields are ignored silently; only a half-filled form gets a message, which names the
  // missing field.
  if (usernameInput_.empty() && passwordInput_.empty()) co_return;
  const auto& services = ctx_.get<UtilServices>();
  Feedback* feedback = ctx_.find<Feedback>();
  if (usernameInput_.empty() || passwordInput_.empty()) {
    if (feedback)
      feedback->showError(
          services.translate(usernameInput_.empty() ? "emailIsRequired" : "passwordIsRequired"));
    co_return;
  }
  QPointer<MainController> self(this);
  // Set through a reference by the success callback. The variable lives in this coroutine's frame,
  // which stays suspended at the co_await while the request runs.
  bool succeeded = false;
  auto request = repository.login(
      LoginRq{usernameInput_, passwordInput_},
      [=] {
        if (!self) return;
        loginStatus_ = ReqStatus::LOADING;
        if (feedback) feedback->showLoading();
        emit requestsChanged();
      },
      [&](const LoginRp&) { succeeded = true; },
      [=](const BaseModel& result) {
        if (!self) return;
        // Every failed sign-in says what went wrong: the network, the credentials or the
        // server. The device-limit answer (403) opens its own screen instead.
        const auto& texts = ctx_.get<UtilServices>();
        const std::optional<int> code = result.code;
        if (!code) {
          // No answer (the network's own text) or an answer that cannot be read.
          if (feedback)
            feedback->showError(result.message ? result.message : texts.translate("serverError"));
        } else if (*code == 422 || *code == 401) {
          if (feedback) feedback->showError(texts.translate("emailOrPassInvalid"));
        } else if (*code == 500) {
          if (auto* dialogs = ctx_.find<Dialogs>())
            dialogs->showRetryBottomSheet([self] {
              if (self) startDetached(self->login());
            });
        } else if (*code != 403) {
          if (feedback) feedback->showError(texts.translate("serverError"));
        }
        // Reached for every error code, 403 included, so the LOADING guard at the top lets the
        // next attempt through and the loading mask goes away.
        loginStatus_ = ReqStatus::FAILED;
        if (feedback) feedback->dismissLoading();
        emit requestsChanged();
      });
  co_await std::move(request);
  // self is tested before any member is touched, since the controller may have been destroyed
  // during the wait. On success loginStatus_ is still LOADING here: handleDashboardStates() turns
  // it to SUCCESS, or onDashboardFailure() to FAILED once no retry is left.
  if (!self || !succeeded) co_return;
  usernameInput_.clear();
  passwordInput_.clear();
  co_await fetchData();
  if (!self) co_return;
  // Runs after the first dashboard attempt whatever its outcome, because retries are not part of
  // the awaited task.
  ctx_.get<NotificationController>().getNotification();
}

// Signs out on the server first and clears local state only after that succeeded. A refused or
// failed request leaves the tunnel, the cache and the signed-in screens as they are.
QCoro::Task<> MainController::logout() {
  if (logoutStatus_ == ReqStatus::LOADING) co_return;
  if (!isUserLogin(ctx_)) co_return;
  // Detached, so signing out does not wait for the traffic report to finish.
  startDetached(ctx_.get<TrafficSender>().send());
  QPointer<MainController> self(this);
  Feedback* feedback = ctx_.find<Feedback>();
  bool succeeded = false;
  auto request = repository.logout(
      [=] {
        if (!self) return;
        logoutStatus_ = ReqStatus::LOADING;
        if (feedback) feedback->showLoading();
        emit requestsChanged();
      },
      [&](const JustMessageRp&) { succeeded = true; },
      [=](const BaseModel& result) {
        if (!self) return;
        logoutStatus_ = ReqStatus::FAILED;
        if (feedback) {
          feedback->showError(result.message);
          feedback->dismissLoading();
        }
        emit requestsChanged();
      });
  co_await std::move(request);
  // The rest of the sign-out stands here and not in the success callback because stopping the
  // tunnel and clearing the cache has to be awaited. self is tested again after that wait, before
  // the signed-out screen is shown.
  if (!self || !succeeded) co_return;
  logoutStatus_ = ReqStatus::SUCCESS;
  if (feedback) feedback->dismissLoading();
  emit requestsChanged();
  auto cleared = stopTunnelAndClearCache();
  co_await std::move(cleared);
  if (!self) co_return;
  showSignedOut();
}

QCoro::Task<> MainController::changePassword() {
  if (changePasswordStatus_ == ReqStatus::LOADING) co_return;
  // Without the current password there is nothing to send, and the call ends without a message.
  if (!currentPassword_ || currentPassword_->empty()) co_return;
  Feedback* feedback = ctx_.find<Feedback>();
  const auto& services = ctx_.get<UtilServices>();
  // These are optionals, so an unset value differs from an empty string and gives the mismatch
  // message. Two unset values are equal and fall to the emptiness check below.
  if (newPassword_ != repeatNewPassword_) {
    if (feedback) feedback->showError(services.translate("newPassAndConfNewPassIsWrong"));
    co_return;
  }
  // An empty new password would be sent as a real change; refuse it here.
  if (!newPassword_ || newPassword_->empty()) {
    if (feedback) feedback->showError(services.translate("passwordIsRequired"));
    co_return;
  }
  QPointer<MainController> self(this);
  auto request = repository.changePassword(
      ChangePasswordRq{*currentPassword_, *newPassword_, repeatNewPassword_.value_or("")},
      [=] {
        if (!self) return;
        changePasswordStatus_ = ReqStatus::LOADING;
        if (feedback) feedback->showLoading();
        emit requestsChanged();
      },
      [=](const ChangePasswordRp&) {
        if (!self) return;
        changePasswordStatus_ = ReqStatus::SUCCESS;
        // On success the user is taken home and the new password is wiped from the controller.
        // After a failure the entries stay, so the form can be sent again.
        if (auto* navigator = ctx_.find<Navigator>()) navigator->offAllNamed("/HOME_ROUTE");
        passwordInput_.clear();
        repeatNewPassword_ = "";
        newPassword_ = "";
        if (feedback) feedback->dismissLoading();
        emit requestsChanged();
      },
      [=](const BaseModel& result) {
        if (!self) return;
        changePasswordStatus_ = ReqStatus::FAILED;
        if (feedback) {
          feedback->showError(result.message);
          feedback->dismissLoading();
        }
        emit requestsChanged();
      });
  co_await std::move(request);
}

void MainController::setSignInInput(std::string username, std::string password) {
  usernameInput_ = std::move(username);
  passwordInput_ = std::move(password);
  emit requestsChanged();
}

// Replaces all three values on each call; a nullopt argument unsets its field instead of keeping
// the earlier entry.
void MainController::setPasswordChangeInput(std::optional<std::string> current,
                                            std::optional<std::string> next,
                                            std::optional<std::string> repeat) {
  currentPassword_ = std::move(current);
  newPassword_ = std::move(next);
  repeatNewPassword_ = std::move(repeat);
  emit requestsChanged();
}

// Brings the controller back to its signed-out state. It emits no signal itself, so views learn of
// the reset only from a signal sent elsewhere.
void MainController::cleanControllerVars() {
  // Whatever the signed-out account had under way ends here: a scheduled reconnect, a connect
  // still preparing, a fast-connect search, country measurements.
  beginGeneration();
  endMeasurements();
  pingProgress_ = 0;
  pingedCount_ = 0;
  fastConnectCandidates_.clear();
  isAccountExpired_ = false;
  reconnectAfterStop_ = false;
  connectingServiceId_.reset();
  overflowDevices_ = OverflowDevices{};
  // Makes handleInAppNotification() wait for the next account's dashboard instead of reading
  // notices too early.
  isDashboardLoaded_ = false;
  pendingReconnect_ = false;
  cancelPinging_ = false;
  passwordInput_.clear();
  usernameInput_.clear();
  currentPassword_ = "";
  repeatNewPassword_ = "";
  // Each request method refuses to start while its own status is LOADING, so a status left out of
  // this list could block that request after the next sign-in. With vpnStatus_ no longer SUCCESS,
  // the public address and delay lookups also decline to start.
  for (ReqStatus* status :
       {&loginStatus_, &dashboardStatus_, &refreshToastStatus_, &logoutStatus_,
        &refreshStatusStatus_, &changePasswordStatus_, &terminateOtherSessionsStatus_,
        &terminateExactSessionStatus_, &vpnStatus_})
    *status = ReqStatus::INITIAL;
}

}  // namespace app
