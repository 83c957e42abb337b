#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>

#include "app/data/network/http_transport.h"

namespace app {

// The hooks of the API client: one before every request, one after every failed one.
class ApiInterceptor {
 public:
  virtual ~ApiInterceptor() = default;
  virtual void onRequest(HttpRequest& request) = 0;
  virtual void onError(const HttpRequest& request, const HttpResponse& response) = 0;
};

// The client of all API requests: a base URL, default headers, one interceptor and a time-out.
// Replaced by each rebuild; a request keeps the client that started it.
class ApiClient {
 public:
  ApiClient(QString baseUrl, std::shared_ptr<HttpTransport> transport,
            std::shared_ptr<ApiInterceptor> interceptor, std::chrono::milliseconds timeout);

  const QString& baseUrl() const { return baseUrl_; }
  const HttpHeaders& defaultHeaders() const { return defaultHeaders_; }

  std::shared_ptr<HttpTransport> transport() const { return transport_; }
  std::shared_ptr<ApiInterceptor> interceptor() const { return interceptor_; }
  std::chrono::milliseconds timeout() const { return timeout_; }

 private:
  QString baseUrl_;
  HttpHeaders defaultHeaders_;
  std::shared_ptr<HttpTransport> transport_;
  std::shared_ptr<ApiInterceptor> interceptor_;
  std::chrono::milliseconds timeout_;
};

// Sends a request on the client: default headers, the request hook, the exchange, and the error
// hook for every failure. Never throws.
QCoro::Task<HttpResponse> apiRequest(std::shared_ptr<ApiClient> client, HttpRequest request);

}  // namespace app
