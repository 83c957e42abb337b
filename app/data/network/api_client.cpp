/*
 * Sends one API request on a client's transport, filling in what the request left open and calling
 * the interceptor before the exchange and after a failed one.
 */
#include "app/data/network/api_client.h"

namespace app {

ApiClient::ApiClient(QString baseUrl, std::shared_ptr<HttpTransport> transport,
                     std::shared_ptr<ApiInterceptor> interceptor, std::chrono::milliseconds timeout)
    : baseUrl_(std::move(baseUrl)),
      defaultHeaders_{{"Accept", "application/json"}},
      transport_(std::move(transport)),
      interceptor_(std::move(interceptor)),
      timeout_(timeout) {}

QCoro::Task<HttpResponse> apiRequest(std::shared_ptr<ApiClient> client, HttpRequest request) {
  // A non-empty header of the request wins over the default of the same name.
  for (const auto& [name, value] : client->defaultHeaders())
    if (request.header(name).isEmpty()) request.setHeader(name, value);
  if (request.timeout.count() == 0) request.timeout = client->timeout();
  // Runs after the defaults and before the request is copied into sendHttp, so what the hook
  // changes is what gets sent.
  if (auto hooks = client->interceptor()) hooks->onRequest(request);
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<HttpResponse> sending = sendHttp(client->transport(), request);
  HttpResponse response = co_await std::move(sending);
  if (!response.isSuccess())
    if (auto hooks = client->interceptor()) hooks->onError(request, response);
  co_return response;
}

}  // namespace app
