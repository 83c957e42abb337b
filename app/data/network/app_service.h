#pragma once

#include <qcoro/qcorotask.h>

#include <QUrlQuery>
#include <optional>
#include <string>

#include "app/data/models/app_update_rp.h"
#include "app/data/models/base_model.h"
#include "app/data/models/login_rp.h"
#include "app/data/models/notification_list_rp.h"
#include "app/data/models/requests.h"
#include "app/data/network/http_types.h"

namespace app {

class Context;

// The backend client: one operation per endpoint. Every operation ends in a result, never in
// an exception: HTTP failures, time-outs, cancellations, bodies that are not JSON objects and
// payloads that do not decode all give results with `error` set.
class AppService {
 public:
  explicit AppService(Context& ctx) : ctx_(ctx) {}

  QCoro::Task<LoginRp> login(LoginRq request);
  QCoro::Task<LoginRp> fetchDashboard();
  QCoro::Task<JustMessageRp> logout();
  QCoro::Task<AppUpdateRp> appUpdate(AppUpdateRq request);
  QCoro::Task<ChangePasswordRp> changePassword(ChangePasswordRq request);
  QCoro::Task<JustMessageRp> refreshStatus();
  QCoro::Task<JustMessageRp> terminatedOtherSessions();
  QCoro::Task<JustMessageRp> terminateExactSession(std::string sessionId);
  QCoro::Task<NotificationListRp> getAllNotifications();
  QCoro::Task<JustMessageRp> markNotificationAsRead(std::string notificationId);
  QCoro::Task<JustMessageRp> sendTrafficToServer(double up, double down);

 private:
  QCoro::Task<HttpResponse> call(QByteArray method, const char* path, QUrlQuery query,
                                 std::optional<Json> body, bool sharesCancelToken,
                                 bool sendOnce = false);
  QCoro::Task<LoginRp> dashboardResult(HttpResponse response);
  template <class Rp>
  QCoro::Task<Rp> simpleCall(QByteArray method, const char* path, std::optional<Json> body,
                             bool sharesCancelToken);

  Context& ctx_;
};

}  // namespace app
