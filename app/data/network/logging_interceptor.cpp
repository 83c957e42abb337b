/*
 * Stamps outgoing requests with values read anew from the context each time, and turns a 401 into
 * a single session-expiry notice, guarded by a flag held in ApiSession.
 */
#include "app/data/network/logging_interceptor.h"

#include "app/core/config/api_environment.h"
#include "app/core/context.h"
#include "app/data/network/api_ports.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/shared_store.h"

namespace app {

namespace {

bool isLogin(const HttpRequest& request) {
  // Query and fragment are dropped first, so a path ending in /login?x=1 still counts as the
  // sign-in.
  return request.url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment).endsWith("/login");
}

}  // namespace

void LoggingInterceptor::onRequest(HttpRequest& request) {
  if (!isLogin(request))
    request.setHeader(
        "Authorization",
        QByteArray("Bearer ") + QByteArray::fromStdString(ctx_.get<ProcessValues>().token()));
  request.setHeader("platform", "Windows");
  request.setHeader("lang", QByteArray::fromStdString(ctx_.get<SharedStore>().getLanguage()));
  request.setHeader("app-version", ctx_.get<ApiEnvironment>().currentAppVersion.toUtf8());
}

void LoggingInterceptor::onError(const HttpRequest& request, const HttpResponse& response) {
  // A 401 to the sign-in itself means wrong credentials, not an expired session.
  if (response.status != 401 || request.url.path().contains("app-updates") || isLogin(request))
    return;
  auto& session = ctx_.get<ApiSession>();
  if (session.sessionExpiring) return;
  // Set before the cancel and the notice, so that another 401 arriving during either returns above
  // instead of repeating them.
  session.sessionExpiring = true;
  session.cancelAndRenewToken(QStringLiteral("session_expired"));
  ctx_.get<SessionExpiry>().sessionExpired();
}

}  // namespace app
