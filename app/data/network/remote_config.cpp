/*
 * Downloads two texts over plain GETs and puts them into effect in the running app. makeGetReq
 * turns each failure into the text "-1", which both RemoteConfig methods treat as a reason to wait
 * and try again until the retries run out. Accepted values are written first, and only then is
 * anything that depends on them rebuilt or notified.
 */
#include "app/data/network/remote_config.h"

#include <optional>

#include "app/core/config/api_environment.h"
#include "app/core/config/api_host.h"
#include "app/core/config/net_timing.h"
#include "app/core/context.h"
#include "app/data/network/answer_bounds.h"
#include "app/data/network/api_ports.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/shared_store.h"

namespace app {

QCoro::Task<QString> makeGetReq(QUrl url, TlsTrust trust, std::chrono::milliseconds timeout,
                                qint64 maxBytes) {
  HttpRequest request;
  request.url = std::move(url);
  request.timeout = timeout;
  request.maxResponseBytes = maxBytes;
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<HttpResponse> sending =
      sendHttp(std::make_shared<HttpTransport>(trust), std::move(request));
  const HttpResponse response = co_await std::move(sending);
  // The caller sees one text only, so a body that is itself "-1" counts as a failure too.
  if (response.status != 200 || !response.isSuccess()) co_return QStringLiteral("-1");
  co_return QString::fromUtf8(response.body);
}

QCoro::Task<> RemoteConfig::getRemoteEndpointBaseUrl(int retryCount) {
  const NetTiming& timing = ctx_.get<NetTiming>();
  // retryCount is the index of the first attempt, not a number of tries: with downloadRetries at
  // 3, a start at 0 makes up to four requests and a start at 2 up to two.
  for (int attempt = retryCount;; ++attempt) {
    QCoro::Task<QString> getting = makeGetReq(
        QUrl(ctx_.get<ApiEnvironment>().remoteHostUrl()), ctx_.get<TrustedAuthorities>().trust,
        timing.downloadTimeout, answer_bounds::kRemoteHostBytes);
    const QString text = co_await std::move(getting);
    const QString trimmed = text.trimmed();
    std::optional<QString> host;
    // host stays unset for an empty answer as well as for a refused one, so the next line tests
    // trimmed again to tell "clear the host" from "try again".
    if (text != QLatin1String("-1") && !trimmed.isEmpty()) host = acceptApiHost(trimmed);
    const bool failed = text == QLatin1String("-1") || (!trimmed.isEmpty() && !host);
    if (failed) {
      if (attempt >= timing.downloadRetries) co_return;
      QCoro::Task<> pausing = timing.sleep(timing.retryDelay);
      co_await std::move(pausing);
      continue;
    }

    auto& values = ctx_.get<ProcessValues>();
    if (trimmed.isEmpty()) {
      ctx_.get<SharedStore>().setRemoteBaseUrl("");
      values.setRemoteBase("");
      co_return;
    }
    const std::string accepted = host->toStdString();
    // The same host again ends here, which spares the running client a needless rebuild.
    if (accepted == values.remoteBase()) co_return;
    ctx_.get<SharedStore>().setRemoteBaseUrl(accepted);
    values.setRemoteBase(accepted);
    // Comes after both writes, so that the client is built with the new host already in place.
    ctx_.get<ApiSession>().setApiClient(buildHttp(ctx_));
    co_return;
  }
}

QCoro::Task<> RemoteConfig::provideForceConfig(int retryCount) {
  const NetTiming& timing = ctx_.get<NetTiming>();
  for (int attempt = retryCount;; ++attempt) {
    QCoro::Task<QString> getting = makeGetReq(
        QUrl(ctx_.get<ApiEnvironment>().forceConfigUrl()), ctx_.get<TrustedAuthorities>().trust,
        timing.downloadTimeout, answer_bounds::kEmergencyConfigBytes);
    const QString text = co_await std::move(getting);
    // Unlike the host download, an empty body is accepted here and replaces the kept text.
    if (text == QLatin1String("-1")) {
      if (attempt >= timing.downloadRetries) co_return;
      QCoro::Task<> pausing = timing.sleep(timing.retryDelay);
      co_await std::move(pausing);
      continue;
    }
    // Set before the two notifications, so that whoever reacts to them reads the new text.
    ctx_.get<ApiSession>().forceConfig = text;
    ctx_.get<MainControllerPort>().notifyListeners();
    ctx_.get<AppRebuildPort>().forceAppRebuild();
    co_return;
  }
}

}  // namespace app
