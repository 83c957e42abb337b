#pragma once

#include "app/data/network/api_client.h"

namespace app {

class Context;

// The API client's only interceptor. Despite its name it writes no log: it adds the session
// token and the fixed headers to each request, and turns the first 401 of a session into a
// sign-out.
class LoggingInterceptor : public ApiInterceptor {
 public:
  explicit LoggingInterceptor(Context& ctx) : ctx_(ctx) {}

  void onRequest(HttpRequest& request) override;
  void onError(const HttpRequest& request, const HttpResponse& response) override;

 private:
  void expireSession();
  Context& ctx_;
};

}  // namespace app
