/*
 * Keeps the API's client and shared cancel token, both made at first use, and assembles new
 * clients from the Context's settings. buildHttp finds the session through the Context and writes
 * its baseLink, so the session must be registered there before its first apiClient() call.
 */
#include "app/data/network/api_session.h"

#include "app/core/config/api_environment.h"
#include "app/core/config/key_provider.h"
#include "app/core/config/net_timing.h"
#include "app/core/context.h"
#include "app/data/network/logging_interceptor.h"
#include "app/data/storage/process_values.h"

namespace app {

PayloadKey PayloadKeySource::keyProviderPayloadKey() {
  const KeyProvider keys;
  return {QString::fromStdString(keys.ENCRYPT_KEY()),
          QString::fromStdString(keys.ENCRYPT_KEY_IV())};
}

std::shared_ptr<ApiClient> ApiSession::apiClient() {
  if (!apiClient_) apiClient_ = buildHttp(ctx_);
  return apiClient_;
}

std::shared_ptr<CancelToken> ApiSession::cancelToken() {
  if (!cancelToken_) cancelToken_ = std::make_shared<CancelToken>();
  return cancelToken_;
}

void ApiSession::cancelAndRenewToken(const QString& reason) {
  // The new token is in place before the old one is cancelled, since cancel() emits at once: a
  // request started from a connected slot then carries the live token.
  auto old = cancelToken();
  cancelToken_ = std::make_shared<CancelToken>();
  old->cancel(reason);
}

std::shared_ptr<HttpTransport> ApiSession::openTransport() {
  return transports_.open(ctx_.get<TrustedAuthorities>().trust);
}

std::shared_ptr<ApiClient> buildHttp(Context& ctx) {
  const QString baseUrl = getApiWithFlavor(
      ctx.get<ApiEnvironment>(), QString::fromStdString(ctx.get<ProcessValues>().remoteBase()));
  auto& session = ctx.get<ApiSession>();
  // AppService::call prefixes this to each path, so the address changes here, before the caller
  // stores the new client.
  session.baseLink = baseUrl;
  return std::make_shared<ApiClient>(baseUrl, session.openTransport(),
                                     std::make_shared<LoggingInterceptor>(ctx),
                                     ctx.get<NetTiming>().apiTimeout);
}

}  // namespace app
