#pragma once

#include <qcoro/qcorotask.h>

#include <string>

#include "app/data/network/app_service.h"
#include "app/data/network/repository/repository_callbacks.h"

namespace app {

class Context;

// The account operations in callback style. Each ends in exactly one of its result callbacks;
// the returned task never throws from the operation itself, so a caller may also not await it.
class AppRepository {
 public:
  explicit AppRepository(Context& ctx);

  // On success also keeps the new session token and re-arms the session-expiry handling.
  QCoro::Task<> login(LoginRq request, OnLoading onLoading, OnSuccess<LoginRp> onSuccess,
                      OnError onError);
  QCoro::Task<> fetchDashboard(OnLoading onLoading, OnSuccess<LoginRp> onSuccess, OnError onError,
                               std::string heldDigest = {});
  QCoro::Task<> logout(OnLoading onLoading, OnSuccess<JustMessageRp> onSuccess, OnError onError);
  QCoro::Task<> appUpdate(AppUpdateRq request, OnLoading onLoading,
                          OnSuccess<AppUpdateRp> onSuccess, OnError onError);
  QCoro::Task<> changePassword(ChangePasswordRq request, OnLoading onLoading,
                               OnSuccess<ChangePasswordRp> onSuccess, OnError onError);
  QCoro::Task<> refreshStatus(OnLoading onLoading, OnSuccess<JustMessageRp> onSuccess,
                              OnError onError);
  QCoro::Task<> terminatedOtherSessions(OnLoading onLoading, OnSuccess<JustMessageRp> onSuccess,
                                        OnError onError);
  QCoro::Task<> terminateExactSession(std::string sessionId, OnLoading onLoading,
                                      OnSuccess<JustMessageRp> onSuccess, OnError onError);
  // No loading callback; note the order of the other two.
  QCoro::Task<> sendTrafficToServer(double up, double down, OnError onError,
                                    OnSuccess<JustMessageRp> onSuccess);

 private:
  Context& ctx_;
  AppService& service_;
};

}  // namespace app
