/*
 * Performs the backend operations as coroutines that end in a result object. Each operation goes
 * through call, directly or by way of simpleCall, which builds the request from the ApiSession's
 * current state and turns an exception into a failed response. The answer is then sorted in a
 * fixed order: too large, successful, failed. Successful bodies are mostly read off the UI thread,
 * the dashboard by readDashboardAnswer and the others by readAnswer. Sign-in and dashboard also
 * hand a device-limit answer up to the connection controller.
 */
#include "app/data/network/app_service.h"

#include "app/core/config/api_environment.h"
#include "app/core/context.h"
#include "app/core/utils/device_name.h"
#include "app/core/utils/fast_json.h"
#include "app/core/utils/json_limits.h"
#include "app/core/utils/util_services.h"
#include "app/data/models/user.h"
#include "app/data/network/answer_bounds.h"
#include "app/data/network/answer_reader.h"
#include "app/data/network/api_ports.h"
#include "app/data/network/api_session.h"
#include "app/data/network/dashboard_reader.h"
#include "app/data/network/end_points.h"
#include "app/data/network/payload_codec.h"

namespace app {

namespace {

// Method names as pointers. Coroutine rule: see the README, "Developers".
constexpr const char* kGet = "GET";
constexpr const char* kPost = "POST";

// A generic failure result of the operation's own class: error set, no message, no code.
template <class Rp>
Rp failure() {
  Rp result;
  result.error = true;
  return result;
}

// The failure of an answer cut off at its bound: the user is told why.
template <class Rp>
Rp tooLarge(Context& ctx) {
  Rp result = failure<Rp>();
  result.message = ctx.get<UtilServices>().translate(kAnswerTooLarge);
  return result;
}

}  // namespace

// Takes the client and base link from the session at each call, so a rebuild affects the next
// request while one in flight keeps the client it started with. Callers see a failure only in the
// response.
QCoro::Task<HttpResponse> AppService::call(QByteArray method, const char* path, QUrlQuery query,
                                           std::optional<Json> body, bool sharesCancelToken,
                                           qint64 maxBytes, bool sendOnce) {
  Context& ctx = ctx_;  // The service may go during an await; only this is read after.
  try {
    auto& session = ctx.get<ApiSession>();
    auto client = session.apiClient();
    HttpRequest request;
    request.method = method;
    // Joined as plain text: a base ending in "/v1" and the path "/login" give "/v1/login", so the
    // base must not end in a slash.
    QUrl url(session.baseLink + QLatin1String(path));
    if (!query.isEmpty()) url.setQuery(query);
    request.url = url;
    // An absent body stays absent, and sendHttp then adds no Content-Type of its own.
    if (body) request.body = QByteArray::fromStdString(json::dump(*body));
    // A request without the shared token, such as logout, keeps running through
    // ApiSession::cancelAndRenewToken.
    if (sharesCancelToken) request.cancelToken = session.cancelToken();
    request.sendOnce = sendOnce;
    request.maxResponseBytes = maxBytes;
    // Awaited inside the try: an exception in the task surfaces at the co_await, and handing the
    // task back unawaited would carry it past the catch.
    QCoro::Task<HttpResponse> requesting = apiRequest(std::move(client), std::move(request));
    co_return co_await std::move(requesting);
  } catch (const std::exception&) {
    // A step that failed (say, an upward call nobody provides) fails this request only.
  }
  HttpResponse failed;
  failed.errorText = QStringLiteral("request failed");
  co_return failed;
}

// The common path of the operations that need no status code or special message: send, then read a
// successful body into Rp. A failed request gives a bare failure without looking at its body.
template <class Rp>
QCoro::Task<Rp> AppService::simpleCall(QByteArray method, const char* path,
                                       std::optional<Json> body, bool sharesCancelToken,
                                       qint64 maxBytes, ReadStop stop) {
  Context& ctx = ctx_;  // The service may go during an await; only this is read after.
  // Zero means "no bound given", not "unbounded": logout gets the small bound here, while the
  // notification list passes its own.
  if (maxBytes == 0) maxBytes = answer_bounds::kSmallAnswerBytes;
  QCoro::Task<HttpResponse> calling =
      call(std::move(method), path, {}, std::move(body), sharesCancelToken, maxBytes);
  HttpResponse response = co_await std::move(calling);
  // Tested before isSuccess(), because sendHttp sets the status of such an answer to 0 and the
  // next test would turn it into a failure without a message.
  if (response.tooLarge) co_return tooLarge<Rp>(ctx);
  if (!response.isSuccess()) co_return failure<Rp>();
  QCoro::Task<Rp> reading = readAnswer<Rp>(ctx, std::move(response.body), std::move(stop));
  co_return co_await std::move(reading);
}

// Signs in and tells the failures apart for the user: no answer, device limit, wrong credentials,
// or another status. A successful body takes the same path as a dashboard, but without a held
// digest, so it is read in full.
QCoro::Task<LoginRp> AppService::login(LoginRq request) {
  Context& ctx = ctx_;  // The service may go during an await; only this is read after.
  std::optional<Json> body;
  try {
    // Both the device name and the JSON are made before anything is sent, so an exception here
    // costs no request.
    body = request.toJson(getDeviceName(ctx.get<UtilServices>()));
  } catch (const std::exception&) {
    co_return failure<LoginRp>();
  }
  // One press, one sign-in request: a dropped connection is a network failure, not a reason
  // to send the credentials again.
  const ReadStop stop = ctx.get<ReadStops>().begin(ReadKind::kLogin);
  QCoro::Task<HttpResponse> calling =
      call(kPost, EndPoints::LOGIN, {}, body, true, answer_bounds::kDashboardBodyBytes, true);
  HttpResponse response = co_await std::move(calling);
  if (response.tooLarge) co_return tooLarge<LoginRp>(ctx);
  if (response.isSuccess()) {
    QCoro::Task<LoginRp> reading = readDashboardAnswer(ctx, std::move(response.body), stop);
    co_return co_await std::move(reading);
  }

  LoginRp result = failure<LoginRp>();
  // Without an answer there is no status to pass on, so the code stays unset beside the message.
  if (!response.hasAnswer()) {
    result.message = ctx.get<UtilServices>().translate("networkError");
    co_return result;
  }
  // Set ahead of the branches so that 403, 422 and the rest reach the caller. The two early exits
  // below build a fresh failure and therefore carry no code.
  result.code = response.status;
  if (response.status == 403) {
    // A device-limit answer that cannot be read is a body of the wrong shape: a generic failure.
    QCoro::Task<std::optional<std::optional<OverflowDevices>>> reading =
        readOffThread(ctx, std::move(response.body), &readOverflowDevices, stop);
    // Two layers of optional are flattened here: the outer is empty when readOffThread yields no
    // result, the inner when readOverflowDevices finds no device list. Either way the answer
    // counts as unreadable.
    const std::optional<OverflowDevices> devices =
        (co_await std::move(reading)).value_or(std::nullopt);
    if (!devices) co_return failure<LoginRp>();
    try {
      // Called before the message is set, so "overFlowDevicesState" reaches the caller only once
      // the controller has taken the devices without throwing.
      ctx.get<MainControllerPort>().goForceToRestrictDevice(*devices);
    } catch (const std::exception&) {
      co_return failure<LoginRp>();
    }
    result.message = "overFlowDevicesState";
  } else if (response.status == 422) {
    result.message = ctx.get<UtilServices>().translate("emailOrPassInvalid");
  } else {
    // A status such as 500 shows the same text as a lost connection; the caller can tell them
    // apart by the code.
    result.message = ctx.get<UtilServices>().translate("networkError");
  }
  co_return result;
}

// Fetches the dashboard, reading it only when it differs from the one held. When the digests
// match, the result has sameAsHeld set and no dashboard in it, so a caller must test that before
// using the data.
QCoro::Task<LoginRp> AppService::fetchDashboard(std::string heldDigest) {
  Context& ctx = ctx_;  // The service may go during an await; only this is read after.
  QUrlQuery query;
  query.addQueryItem("fcm_token", ctx.get<ApiEnvironment>().fcmToken);
  // Begun before the request goes out, so a newer dashboard request makes this one stale even
  // while its answer is still on the way.
  const ReadStop stop = ctx.get<ReadStops>().begin(ReadKind::kDashboard);
  QCoro::Task<HttpResponse> calling =
      call(kGet, EndPoints::DASHBOARD, query, {}, true, answer_bounds::kDashboardBodyBytes);
  HttpResponse response = co_await std::move(calling);
  if (response.tooLarge) co_return tooLarge<LoginRp>(ctx);
  if (response.isSuccess()) {
    QCoro::Task<LoginRp> reading =
        readDashboardAnswer(ctx, std::move(response.body), stop, std::move(heldDigest));
    co_return co_await std::move(reading);
  }
  // Unlike login, this gives no code and no text for other statuses. A 403 whose devices cannot be
  // read, or whose hand-over throws, also falls through to the bare failure at the end.
  if (response.status == 403) {
    QCoro::Task<std::optional<std::optional<OverflowDevices>>> reading =
        readOffThread(ctx, std::move(response.body), &readOverflowDevices, stop);
    const std::optional<OverflowDevices> devices =
        (co_await std::move(reading)).value_or(std::nullopt);
    if (devices) {
      try {
        ctx.get<MainControllerPort>().goForceToRestrictDevice(*devices);
        LoginRp result = failure<LoginRp>();
        result.message = "overFlowDevicesState";
        co_return result;
      } catch (const std::exception&) {
      }
    }
  }
  co_return failure<LoginRp>();
}

// Leaves out the shared token, so cancelling the session's other requests does not cut off the
// sign-out itself.
QCoro::Task<JustMessageRp> AppService::logout() {
  QCoro::Task<JustMessageRp> calling =
      simpleCall<JustMessageRp>(kPost, EndPoints::LOGOUT, {}, false);
  co_return co_await std::move(calling);
}

// Sends the request's fields as query items instead of a body, and reports the HTTP status with
// the result.
QCoro::Task<AppUpdateRp> AppService::appUpdate(AppUpdateRq request) {
  Context& ctx = ctx_;  // The service may go during an await; only this is read after.
  QUrlQuery query;
  try {
    const Json fields = request.toJson();
    // Texts are added as they are because dump would put quotes around them; other values use
    // their JSON form, so the number 7 becomes 7 and true becomes true.
    for (const auto& [key, value] : fields.items())
      query.addQueryItem(
          QString::fromStdString(key),
          QString::fromStdString(value.is_string() ? value.get<std::string>() : json::dump(value)));
  } catch (const std::exception&) {
    co_return failure<AppUpdateRp>();
  }
  QCoro::Task<HttpResponse> calling =
      call(kGet, EndPoints::APP_UPDATES, query, {}, true, answer_bounds::kSmallAnswerBytes);
  HttpResponse response = co_await std::move(calling);
  if (response.tooLarge) co_return tooLarge<AppUpdateRp>(ctx);
  if (!response.isSuccess()) co_return failure<AppUpdateRp>();
  QCoro::Task<AppUpdateRp> reading =
      readAnswer<AppUpdateRp>(ctx, std::move(response.body), ctx.get<ReadStops>().session());
  AppUpdateRp result = co_await std::move(reading);
  // Set even when reading the body failed, so a code of 200 can stand beside a set error; callers
  // must test the error, not the code.
  result.code = response.status;
  co_return result;
}

// Passes on the server's own explanation of a refusal: after a failed status the body is still
// read, for its message alone.
QCoro::Task<ChangePasswordRp> AppService::changePassword(ChangePasswordRq request) {
  Context& ctx = ctx_;  // The service may go during an await; only this is read after.
  QCoro::Task<HttpResponse> calling = call(kPost, EndPoints::CHANGE_PASSWORD, {}, request.toJson(),
                                           true, answer_bounds::kSmallAnswerBytes);
  HttpResponse response = co_await std::move(calling);
  if (response.tooLarge) co_return tooLarge<ChangePasswordRp>(ctx);
  if (response.isSuccess()) {
    QCoro::Task<ChangePasswordRp> reading =
        readAnswer<ChangePasswordRp>(ctx, std::move(response.body));
    co_return co_await std::move(reading);
  }
  ChangePasswordRp result = failure<ChangePasswordRp>();
  QCoro::Task<std::optional<std::optional<std::string>>> reading =
      readOffThread(ctx, std::move(response.body), &readMessageMember);
  // Empty both when the read gave no result and when the body has no message; the failure then
  // goes out without one.
  std::optional<std::string> message = (co_await std::move(reading)).value_or(std::nullopt);
  if (message) result.message = std::move(*message);
  co_return result;
}

// The status alone decides and the body is not read. A 200 gives "Okay", another success such as
// 204 gives an error with "Nokay", and a failed or oversized answer gives an error with no
// message.
QCoro::Task<JustMessageRp> AppService::refreshStatus() {
  QCoro::Task<HttpResponse> calling =
      call(kPost, EndPoints::REFRESH_STATUS, {}, {}, false, answer_bounds::kSmallAnswerBytes);
  const HttpResponse response = co_await std::move(calling);
  if (!response.isSuccess()) co_return failure<JustMessageRp>();
  JustMessageRp result;
  result.error = response.status != 200;
  result.message = response.status == 200 ? "Okay" : "Nokay";
  co_return result;
}

// Shares the cancel token, so this request ends with the session's others when the token is
// renewed.
QCoro::Task<JustMessageRp> AppService::terminatedOtherSessions() {
  QCoro::Task<JustMessageRp> calling =
      simpleCall<JustMessageRp>(kPost, EndPoints::TERMINATE_OTHER_SESSION, {}, true);
  co_return co_await std::move(calling);
}

QCoro::Task<JustMessageRp> AppService::terminateExactSession(std::string sessionId) {
  Json body = Json::object();
  body["session_id"] = sessionId;
  QCoro::Task<JustMessageRp> calling =
      simpleCall<JustMessageRp>(kPost, EndPoints::TERMINATE_EXACT_SESSION, std::move(body), true);
  co_return co_await std::move(calling);
}

QCoro::Task<NotificationListRp> AppService::getAllNotifications() {
  Context& ctx = ctx_;  // The service may go during an await; only this is read after.
  // Beginning a read of this kind makes an earlier list request stale, so when two overlap the
  // older one ends as a failure and cannot replace the newer list.
  QCoro::Task<NotificationListRp> calling = simpleCall<NotificationListRp>(
      kGet, EndPoints::NOTIFICATIONS, {}, true, answer_bounds::kNotificationListBytes,
      ctx.get<ReadStops>().begin(ReadKind::kNotifications));
  co_return co_await std::move(calling);
}

QCoro::Task<JustMessageRp> AppService::markNotificationAsRead(std::string notificationId) {
  Json body = Json::object();
  body["notification_id"] = notificationId;
  QCoro::Task<JustMessageRp> calling =
      simpleCall<JustMessageRp>(kPost, EndPoints::MARK_NOTIFICATION_AS_READ, std::move(body), true);
  co_return co_await std::move(calling);
}

// Reports the amounts without the shared token, so a cancellation of the other requests does not
// drop the report.
QCoro::Task<JustMessageRp> AppService::sendTrafficToServer(double up, double down) {
  Json body = Json::object();
  body["used_uplink_traffic_amount"] = up;
  body["used_downlink_traffic_amount"] = down;
  QCoro::Task<JustMessageRp> calling =
      simpleCall<JustMessageRp>(kPost, EndPoints::UPDATE_TRAFFIC_USAGE, std::move(body), false);
  co_return co_await std::move(calling);
}

}  // namespace app
