#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <optional>
#include <string>

#include "app/core/constant/enums.h"
#include "app/data/network/repository/app_repository.h"

namespace app {

class Context;

// The session: sign-in, sign-out, the password change, the backend's refusal of the session
// (its first 401) and the tray's or the splash's clear-cache. Lives in the Context.
//
// Every end of a session, and every new sign-in, first asks the connection to stop and forget
// what is under way, so that nothing of the old session's connects goes on; the end then goes
// through the connection controller's stop and cache clear, so that nothing of the old account
// is written once it is cleared.
class SessionController : public QObject {
  Q_OBJECT

 public:
  explicit SessionController(Context& ctx);
  ~SessionController() override;

  AppRepository repository;

  const std::string& usernameInput() const { return usernameInput_; }
  const std::string& passwordInput() const { return passwordInput_; }
  const std::optional<std::string>& repeatNewPassword() const { return repeatNewPassword_; }
  const std::optional<std::string>& currentPassword() const { return currentPassword_; }
  const std::optional<std::string>& newPassword() const { return newPassword_; }
  ReqStatus loginStatus() const { return loginStatus_; }
  ReqStatus logoutStatus() const { return logoutStatus_; }
  ReqStatus changePasswordStatus() const { return changePasswordStatus_; }

  void setSignInInput(std::string username, std::string password);
  void setPasswordChangeInput(std::optional<std::string> current, std::optional<std::string> next,
                              std::optional<std::string> repeat);
  QCoro::Task<> login();
  QCoro::Task<> logout();
  QCoro::Task<> changePassword();
  // The tray's or the splash's clear-cache, confirmed: the stop, the cleared cache, the
  // sign-in route.
  QCoro::Task<> clearCacheAndSignOut();
  // The backend refused the session: the token goes at once (so that no screen takes the
  // session for a live one), the tunnel stops, the cache is cleared and the start route shows.
  void sessionExpired();

  // Returns the session's transient state to its initial values after a cleared cache.
  void reset();

 signals:
  // The sign-in, sign-out and password requests' statuses and inputs.
  void requestsChanged();

 private:
  friend class SessionControllerTestAccess;

  // After a sign-out: notifications cleared, default colours, the sign-in route.
  void showSignedOut();
  // The old account's data in memory goes with it: its dashboard and the selection that shares
  // it.
  void releaseAccountData();
  // The account's word on the dashboard a sign-in waits for.
  void dashboardApplied();
  void dashboardGaveUp(bool deviceLimit, const std::string& failedText);

  std::string usernameInput_;
  std::string passwordInput_;
  std::optional<std::string> repeatNewPassword_;
  std::optional<std::string> currentPassword_;
  std::optional<std::string> newPassword_;
  ReqStatus loginStatus_ = ReqStatus::INITIAL;
  ReqStatus logoutStatus_ = ReqStatus::INITIAL;
  ReqStatus changePasswordStatus_ = ReqStatus::INITIAL;

  Context& ctx_;
};

}  // namespace app
