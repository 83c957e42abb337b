#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>
#include <chrono>

#include "app/data/network/http_transport.h"

namespace app {

class Context;

// One plain GET of an absolute URL with a fresh client (no base URL, hooks or added headers):
// the body as UTF-8 text for status 200, "-1" for any other status, a failed request or an
// answer passing `maxBytes` (cut off as it streams).
QCoro::Task<QString> makeGetReq(QUrl url, TlsTrust trust, std::chrono::milliseconds timeout,
                                qint64 maxBytes);

// The configuration host's two downloads, each tried at most 1 + NetTiming::downloadRetries
// times, NetTiming::retryDelay apart. Neither reports a failure: the values stay as they were.
class RemoteConfig {
 public:
  explicit RemoteConfig(Context& ctx) : ctx_(ctx) {}

  // The API host: an empty answer clears the fetched host (the built-in one takes effect at
  // the next client rebuild); a new valid host is stored and the API client rebuilt at once;
  // an answer that is no valid host counts as a failed attempt.
  QCoro::Task<> getRemoteEndpointBaseUrl(int retryCount = 0);
  // The emergency Xray configuration: kept in ApiSession::forceConfig, then the controller's
  // listeners and the whole user interface are told to rebuild.
  QCoro::Task<> provideForceConfig(int retryCount = 0);

 private:
  Context& ctx_;
};

}  // namespace app
