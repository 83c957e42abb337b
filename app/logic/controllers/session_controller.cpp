// Sign-in, sign-out, the password change, the session's expiry and the cleared cache.
#include "app/logic/controllers/session_controller.h"

#include <QPointer>

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/freed_memory.h"
#include "app/core/utils/util_services.h"
#include "app/core/utils/worker.h"
#include "app/data/models/requests.h"
#include "app/data/network/api_ports.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/read_effects.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/controllers/notification_controller.h"
#include "app/logic/controllers/request_feedback.h"
#include "app/logic/controllers/server_selection_controller.h"
#include "app/logic/settings/app_theme.h"
#include "app/logic/traffic/traffic_sender.h"
#include "app/logic/ui/ui_services.h"

namespace app {

namespace {

constexpr char kSignInRoute[] = "/SIGN_IN_ROUTE";

}  // namespace

// Coroutine rule: see the README, "Developers".

QCoro::Task<> SessionController::login() {
  if (loginStatus_ == ReqStatus::LOADING) co_return;
  if (usernameInput_.empty() && passwordInput_.empty()) co_return;
  const auto& services = ctx_.get<UtilServices>();
  Feedback* feedback = ctx_.find<Feedback>();
  if (usernameInput_.empty() || passwordInput_.empty()) {
    if (feedback)
      feedback->showError(
          services.translate(usernameInput_.empty() ? "emailIsRequired" : "passwordIsRequired"));
    co_return;
  }
  // Whatever an earlier session still had under way ends before the new one begins.
  ctx_.get<ConnectionController>().cancelPending();
  QPointer<SessionController> self(this);
  const RequestFeedback shown(this, loginStatus_, feedback, [this] { emit requestsChanged(); });
  bool succeeded = false;
  auto request = repository.login(
      LoginRq{usernameInput_, passwordInput_}, [shown] { shown.loading(); },
      [&](const LoginRp&) { succeeded = true; },
      [=, this](const BaseModel& result) {
        if (!self) return;
        // Every failed sign-in says what went wrong: the network, the credentials or the
        // server. The device-limit answer (403) opens its own screen instead.
        const auto& texts = ctx_.get<UtilServices>();
        const std::optional<int> code = result.code;
        std::optional<std::string> text;
        if (!code) {
          // No answer (the network's own text) or an answer that cannot be read.
          text = result.message ? result.message : texts.translate("serverError");
        } else if (*code == 422 || *code == 401) {
          text = texts.translate("emailOrPassInvalid");
        } else if (*code == 500) {
          if (auto* dialogs = ctx_.find<Dialogs>())
            dialogs->showRetryBottomSheet([self] {
              if (self) startDetached(self->login());
            });
        } else if (*code != 403) {
          text = texts.translate("serverError");
        }
        shown.failed(text);
      });
  co_await std::move(request);
  if (!self || !succeeded) co_return;
  // The accepted sign-in answers the refusals before it: their toasts go.
  if (auto* now = ctx_.find<Feedback>()) now->dismissErrors();
  usernameInput_.clear();
  passwordInput_.clear();
  auto fetching = ctx_.get<AccountController>().fetchData();
  co_await std::move(fetching);
  if (!self) co_return;
  ctx_.get<NotificationController>().getNotification();
}

QCoro::Task<> SessionController::logout() {
  if (logoutStatus_ == ReqStatus::LOADING) co_return;
  if (!isUserLogin(ctx_)) co_return;
  // The sign-out wins at once: nothing scheduled or under way connects while it is asked, and a
  // connect under way ends as not connected, so that a failed sign-out leaves nothing hanging.
  ctx_.get<ConnectionController>().cancelPending();
  startDetached(ctx_.get<TrafficSender>().send());
  QPointer<SessionController> self(this);
  const RequestFeedback shown(this, logoutStatus_, ctx_.find<Feedback>(),
                              [this] { emit requestsChanged(); });
  bool succeeded = false;
  auto request = repository.logout(
      [shown] { shown.loading(); }, [&](const JustMessageRp&) { succeeded = true; },
      [this, shown](const BaseModel& result) {
        // The user is told even when the answer carries no text of its own.
        shown.failed(result.message ? result.message
                                    : ctx_.get<UtilServices>().translate("serverError"));
      });
  co_await std::move(request);
  if (!self || !succeeded) co_return;
  auto cleared = ctx_.get<ConnectionController>().stopTunnelAndClearCache();
  // The old account's dashboard and selection go with it, as at any end of a session.
  releaseAccountData();
  // After the clear, which returns every status to its start.
  shown.succeeded();
  showSignedOut();
  co_await std::move(cleared);
}

QCoro::Task<> SessionController::changePassword() {
  if (changePasswordStatus_ == ReqStatus::LOADING) co_return;
  if (!currentPassword_ || currentPassword_->empty()) co_return;
  Feedback* feedback = ctx_.find<Feedback>();
  const auto& services = ctx_.get<UtilServices>();
  if (newPassword_ != repeatNewPassword_) {
    if (feedback) feedback->showError(services.translate("newPassAndConfNewPassIsWrong"));
    co_return;
  }
  // An empty new password would be sent as a real change; refuse it here.
  if (!newPassword_ || newPassword_->empty()) {
    if (feedback) feedback->showError(services.translate("passwordIsRequired"));
    co_return;
  }
  const RequestFeedback shown(this, changePasswordStatus_, feedback,
                              [this] { emit requestsChanged(); });
  auto request = repository.changePassword(
      ChangePasswordRq{*currentPassword_, *newPassword_, repeatNewPassword_.value_or("")},
      [shown] { shown.loading(); },
      [this, shown](const ChangePasswordRp&) {
        shown.succeeded([this] {
          if (auto* navigator = ctx_.find<Navigator>()) navigator->offAllNamed(kHomeRoute);
          passwordInput_.clear();
          repeatNewPassword_ = "";
          newPassword_ = "";
        });
      },
      [shown](const BaseModel& result) { shown.failed(result.message); });
  co_await std::move(request);
}

void SessionController::setSignInInput(std::string username, std::string password) {
  usernameInput_ = std::move(username);
  passwordInput_ = std::move(password);
  emit requestsChanged();
}

void SessionController::setPasswordChangeInput(std::optional<std::string> current,
                                               std::optional<std::string> next,
                                               std::optional<std::string> repeat) {
  currentPassword_ = std::move(current);
  newPassword_ = std::move(next);
  repeatNewPassword_ = std::move(repeat);
  emit requestsChanged();
}

void SessionController::reset() {
  passwordInput_.clear();
  usernameInput_.clear();
  currentPassword_ = "";
  repeatNewPassword_ = "";
  for (ReqStatus* status : {&loginStatus_, &logoutStatus_, &changePasswordStatus_})
    *status = ReqStatus::INITIAL;
}

void SessionController::dashboardApplied() { loginStatus_ = ReqStatus::SUCCESS; }

void SessionController::dashboardGaveUp(bool deviceLimit, const std::string& failedText) {
  // A sign-in waiting on this dashboard must not leave the window masked: the last attempt
  // fails the sign-in.
  if (loginStatus_ != ReqStatus::LOADING) return;
  loginStatus_ = ReqStatus::FAILED;
  if (auto* feedback = ctx_.find<Feedback>()) {
    feedback->dismissLoading();
    if (!deviceLimit) feedback->showError(failedText);
  }
  emit requestsChanged();
}

QCoro::Task<> SessionController::clearCacheAndSignOut() {
  // Nothing under way connects once the requests are cut.
  ctx_.get<ConnectionController>().cancelPending();
  ctx_.get<ApiSession>().cancelAndRenewToken(QStringLiteral("cache cleared"));
  auto cleared = ctx_.get<ConnectionController>().stopTunnelAndClearCache();
  releaseAccountData();
  showSignedOut();
  co_await std::move(cleared);
}

void SessionController::sessionExpired() {
  // The refused token is cleared with the cache before the start route shows: the route must
  // not find it and take the session for a live one. The stop wins over anything under way.
  startDetached(ctx_.get<ConnectionController>().stopTunnelAndClearCache());
  releaseAccountData();
  if (auto* crashReporter = ctx_.find<CrashReporterUser>()) crashReporter->clearUser();
  ctx_.get<NavigationPort>().offAllNamed("/");
}

void SessionController::releaseAccountData() {
  ctx_.get<ServerSelectionController>().clear();
  ctx_.get<AccountController>().releaseDashboard();
  // After the Worker has freed them (it runs one job at a time, in order), their pages go back
  // to the system: the allocator would keep them for a dashboard that no longer comes.
  ctx_.get<Worker>().post<bool>(
      *this,
      [] {
        returnFreedMemory();
        return true;
      },
      [](bool) {});
}

void SessionController::showSignedOut() {
  ctx_.get<NotificationController>().clear();
  changeAppTheme(ctx_, defaultAppColors());
  // Dialogs are closed by their own handles; every route gives way to the sign-in.
  if (auto* navigator = ctx_.find<Navigator>()) navigator->offAllNamed(kSignInRoute);
}

SessionController::SessionController(Context& ctx) : repository(ctx), ctx_(ctx) {
  // The session follows the account's dashboard; the account never calls the session.
  auto& account = ctx_.get<AccountController>();
  connect(&account, &AccountController::dashboardApplied, this,
          &SessionController::dashboardApplied);
  connect(&account, &AccountController::dashboardGaveUp, this, &SessionController::dashboardGaveUp);
}

SessionController::~SessionController() = default;

}  // namespace app
