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
#include "app/data/network/read_stop.h"

namespace app {

class Context;

// The backend client: one operation per endpoint. Every operation ends in a result, never in
// an exception: HTTP failures, time-outs, cancellations, bodies that are not JSON objects and
// payloads that do not decode all give results with `error` set. Each answer is read within its
// kind's bound (answer_bounds.h); the dashboard on the Worker, every other answer on the
// AnswerWorker, and a read that a newer request of its kind or the session's end made stale
// ends as a generic failure.
class AppService {
 public:
  explicit AppService(Context& ctx) : ctx_(ctx) {}

  QCoro::Task<LoginRp> login(LoginRq request);
  // `heldDigest`: the digest of the dashboard held, whose payload is not read again (see
  // decodeDashboardAnswer).
  QCoro::Task<LoginRp> fetchDashboard(std::string heldDigest = {});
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
  // `maxBytes`: the answer's bound (answer_bounds.h).
  QCoro::Task<HttpResponse> call(QByteArray method, const char* path, QUrlQuery query,
                                 std::optional<Json> body, bool sharesCancelToken, qint64 maxBytes,
                                 bool sendOnce = false);
  template <class Rp>
  QCoro::Task<Rp> simpleCall(QByteArray method, const char* path, std::optional<Json> body,
                             bool sharesCancelToken, qint64 maxBytes = 0, ReadStop stop = {});
  Context& ctx_;
};

}  // namespace app
